/*
 * Counts heap allocations for the whole process by replacing global operator new and delete and
 * interposing the malloc family. Each entry point that can allocate bumps one of two atomic
 * counters and hands the work to a glibc `__libc_` function. The new forms call those functions
 * directly rather than the interposed malloc, so one new adds to the new counter alone and a total
 * of both counts it once. A caller reads the counters before and after the code under measurement
 * and subtracts.
 */
#include "AllocationCounter.h"

#include <errno.h>
#include <stddef.h>

#include <atomic>
#include <new>

// glibc's own allocator under its exported internal names: what the
// replacements hand the work to once they have counted.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialized, so an allocation made by an earlier static constructor is already counted
// correctly.
std::atomic<uint64_t> gNews{0};
std::atomic<uint64_t> gMallocs{0};

void* countedNew(size_t size) {
    // Counted before the attempt, so a failed allocation shows too. Relaxed order is enough: no
    // other data is published through the counter.
    gNews.fetch_add(1, std::memory_order_relaxed);
    // new must give a non-null pointer even for size 0, while malloc(0) may return null, which the
    // next line would take for exhaustion.
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* countedAlignedNew(size_t size, std::align_val_t alignment) {
    gNews.fetch_add(1, std::memory_order_relaxed);
    void* block = __libc_memalign(static_cast<size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void countMalloc() {
    gMallocs.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace allocs {

Counts now() {
    // Two separate loads, not one snapshot: another thread may allocate between them.
    return {gNews.load(), gMallocs.load()};
}

}  // namespace allocs

// ELF interposition: the executable's definitions win over glibc's for every
// caller in the process, glibc and liblog included.
extern "C" {

void* malloc(size_t size) {
    countMalloc();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    countMalloc();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    // One count per call, even when the block is resized in place.
    countMalloc();
    return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    countMalloc();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    countMalloc();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    countMalloc();
    void* block = __libc_memalign(alignment, size);
    // The error is the return value, and *out stays as it was.
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}

void free(void* block) {
    __libc_free(block);
}

}  // extern "C"

void* operator new(size_t size) {
    return countedNew(size);
}

void* operator new[](size_t size) {
    return countedNew(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the process, so it becomes null here.
    try {
        return countedNew(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedNew(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new(size_t size, std::align_val_t alignment) {
    return countedAlignedNew(size, alignment);
}

void* operator new[](size_t size, std::align_val_t alignment) {
    return countedAlignedNew(size, alignment);
}

void operator delete(void* block) noexcept {
    __libc_free(block);
}

void operator delete[](void* block) noexcept {
    __libc_free(block);
}

void operator delete(void* block, size_t) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, size_t) noexcept {
    __libc_free(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
    // Blocks from __libc_memalign are released like plain ones, so neither alignment nor size is
    // needed.
    __libc_free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept {
    __libc_free(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept {
    __libc_free(block);
}
