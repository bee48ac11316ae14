#pragma once

#include <cstdint>

// Every heap allocation the process makes goes through the replaced global
// operator new and the interposed malloc family of AllocationCounter.cpp,
// which count them. Frees are not counted: only a new block costs.
namespace allocs {

struct Counts {
    uint64_t news;     // global operator new, every form
    uint64_t mallocs;  // malloc, calloc, realloc and the aligned forms, from any caller

    uint64_t total() const { return news + mallocs; }
};

Counts now();

}  // namespace allocs
