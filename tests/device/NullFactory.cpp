// A library whose factory fails and says so with null.
extern "C" void* HIDL_FETCH_ITouchscreen(const char* /* name */) {
    return nullptr;
}
