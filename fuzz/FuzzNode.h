#pragma once

#include <cstddef>
#include <string>

// One node file in a tmpfs folder, made on first use and removed at exit,
// that all five path variables name, so every helper and method reaches it.
namespace fuzznode {

// Points the path variables at the node; call once, from the fuzzer's
// initialisation.
void setUp();

// Makes the node hold exactly |size| bytes of |data|.
void replace(const void* data, size_t size);

// The node's bytes now.
std::string content();

// Reports |what| and aborts, which libFuzzer records as a crash with its
// input, when |ok| is false.
void check(bool ok, const char* what);

}  // namespace fuzznode
