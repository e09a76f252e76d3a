#pragma once
// Named blocks of shared memory between our own processes (POSIX shm objects).
//
// The creator makes the object with O_EXCL and mode 0600, so no other user can
// open it and nobody can plant one under the name beforehand. Either side may
// unlink the name once both have it open; the memory lives until the last
// mapping goes away.

#include <cstddef>
#include <string>

namespace kr {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    // Creates a new object of `size` bytes; false when the name is malformed,
    // already exists or the object cannot be sized.
    bool create(const std::string& name, std::size_t size);
    // Opens an existing object for reading and writing; false when the name is
    // malformed or no such object can be opened.
    bool open(const std::string& name);
    // Maps the first `size` bytes for reading and writing; false when the object
    // is smaller than that or the mapping fails.
    bool map(std::size_t size);
    void unmap();
    // Closes the descriptor (the mapping stays valid).
    void close();
    // Removes the name; harmless when it is already gone.
    void unlink_name() const;

    void* view() const { return view_; }
    std::size_t size() const { return size_; }
    bool is_open() const { return fd_ >= 0; }
    const std::string& name() const { return name_; }

    // Accepts names of our own form only: 1 to 200 characters, none of them '/'.
    static bool is_valid_name(const std::string& name);
    static void unlink_name(const std::string& name);

private:
    int fd_ = -1;
    void* view_ = nullptr;
    std::size_t size_ = 0;
    std::string name_;
};

}  // namespace kr
