// Host stand-in for libcutils' native handle: a count of descriptors and of
// integers, then the descriptors and the integers, as the platform lays it out.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

typedef struct native_handle {
    int version;  // sizeof(native_handle_t)
    int numFds;
    int numInts;
    int data[0];  // numFds descriptors, then numInts integers
} native_handle_t;

// A handle with room for |numFds| descriptors and |numInts| integers, all
// zero; null when it cannot be allocated.
static inline native_handle_t* native_handle_create(int numFds, int numInts) {
    if (numFds < 0 || numInts < 0) return nullptr;
    size_t size = sizeof(native_handle_t) + sizeof(int) * static_cast<size_t>(numFds + numInts);
    auto* handle = static_cast<native_handle_t*>(calloc(1, size));
    if (handle == nullptr) return nullptr;
    handle->version = sizeof(native_handle_t);
    handle->numFds = numFds;
    handle->numInts = numInts;
    return handle;
}

// Closes the handle's descriptors; 0.
static inline int native_handle_close(const native_handle_t* handle) {
    if (handle == nullptr) return 0;
    for (int i = 0; i < handle->numFds; ++i) close(handle->data[i]);
    return 0;
}

// Frees the handle, leaving its descriptors open; 0.
static inline int native_handle_delete(native_handle_t* handle) {
    free(handle);
    return 0;
}

// A new handle with a dup() of each descriptor and the same integers, as
// libcutils' does; null (nothing left open) when one cannot be made.
static inline native_handle_t* native_handle_clone(const native_handle_t* handle) {
    if (handle == nullptr) return nullptr;
    native_handle_t* clone = native_handle_create(handle->numFds, handle->numInts);
    if (clone == nullptr) return nullptr;
    for (int i = 0; i < handle->numFds; ++i) {
        clone->data[i] = fcntl(handle->data[i], F_DUPFD_CLOEXEC, 0);
        if (clone->data[i] < 0) {
            clone->numFds = i;
            native_handle_close(clone);
            native_handle_delete(clone);
            return nullptr;
        }
    }
    for (int i = 0; i < handle->numInts; ++i) {
        clone->data[handle->numFds + i] = handle->data[handle->numFds + i];
    }
    return clone;
}
