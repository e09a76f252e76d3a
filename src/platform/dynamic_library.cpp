/*
 * Holds one dlopen handle from a successful open until the destructor, so addresses got from
 * symbol must not be used after the object is gone.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace kr {

DynamicLibrary::~DynamicLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

bool DynamicLibrary::open(const std::string& path, bool global) {
    // A name without a slash would be searched for along the library path.
    if (handle_ != nullptr) return false;
    if (path.find('/') == std::string::npos) {
        error_ = "not a full path";
        return false;
    }
    // RTLD_NOW resolves every function reference at load, so a missing one fails here and not at a
    // later call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
    if (handle_ == nullptr) {
        const char* text = ::dlerror();
        error_ = text != nullptr ? text : "unknown loader error";
    }
    return handle_ != nullptr;
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr; }

}  // namespace kr
