/*
 * Wraps a POSIX shared memory object: create or open obtains the descriptor, then map makes the
 * memory reachable through view. Descriptor, mapping and name have separate lifetimes, so closing
 * the first leaves the other two in place. The destructor drops the mapping and the descriptor but
 * not the name, which stays in the system until unlink_name is called.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kr {

namespace {

// POSIX wants one leading slash and no other, which is why is_valid_name refuses slashes.
std::string object_path(const std::string& name) { return "/" + name; }

}  // namespace

SharedMemory::~SharedMemory() {
    unmap();
    close();
}

// Taking both descriptor and view leaves the source's destructor with nothing to release.
SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      name_(std::move(other.name_)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        unmap();
        close();
        fd_ = std::exchange(other.fd_, -1);
        view_ = std::exchange(other.view_, nullptr);
        size_ = std::exchange(other.size_, 0);
        name_ = std::move(other.name_);
    }
    return *this;
}

bool SharedMemory::is_valid_name(const std::string& name) {
    return !name.empty() && name.size() <= 200 && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool SharedMemory::create(const std::string& name, std::size_t size) {
    if (fd_ >= 0 || !is_valid_name(name)) return false;
    int fd = ::shm_open(object_path(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A new object has no bytes until it is sized. On failure its name is removed again, or the
    // next create would meet it and fail on O_EXCL.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        ::shm_unlink(object_path(name).c_str());
        return false;
    }
    fd_ = fd;
    name_ = name;
    return true;
}

bool SharedMemory::open(const std::string& name) {
    if (fd_ >= 0 || !is_valid_name(name)) return false;
    int fd = ::shm_open(object_path(name).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    fd_ = fd;
    name_ = name;
    return true;
}

bool SharedMemory::map(std::size_t size) {
    // The descriptor must still be open, and an earlier mapping must be unmapped first. mmap
    // refuses a length of zero.
    if (fd_ < 0 || view_ != nullptr || size == 0) return false;
    // Touching pages past the end of the object would fault, so a short object is refused.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) < size) return false;
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) return false;
    view_ = view;
    size_ = size;
    return true;
}

void SharedMemory::unmap() {
    // munmap needs the mapped length, so size_ is cleared only afterwards; a second call then does
    // nothing.
    if (view_ != nullptr) ::munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
}

void SharedMemory::close() {
    if (fd_ >= 0) ::close(fd_);
    // name_ is kept, so unlink_name still works after the descriptor is closed.
    fd_ = -1;
}

void SharedMemory::unlink_name() const {
    if (!name_.empty()) unlink_name(name_);
}

void SharedMemory::unlink_name(const std::string& name) {
    if (is_valid_name(name)) ::shm_unlink(object_path(name).c_str());
}

}  // namespace kr
