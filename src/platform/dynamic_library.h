#pragma once
// A shared library loaded by its full path (never searched for).

#include <string>

namespace kr {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // `global` makes the library's symbols available to libraries loaded later,
    // so a library that depends on this one by name finds it already loaded.
    bool open(const std::string& path, bool global);
    // The address of an exported symbol, null when there is none.
    void* symbol(const char* name) const;
    bool is_open() const { return handle_ != nullptr; }
    // The loader's text for the last failed open, empty when there was none.
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace kr
