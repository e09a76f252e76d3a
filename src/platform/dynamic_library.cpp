#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace kr {

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

bool DynamicLibrary::open(const std::string& path, bool global) {
    // A name without a slash would be searched for along the library path.
    if (handle_ != nullptr || path.find('/') == std::string::npos) return false;
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    return handle_ != nullptr;
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }

}  // namespace kr
