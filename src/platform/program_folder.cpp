/*
 * Follows the /proc/self/exe link; the result is empty when it cannot be read.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <climits>

namespace kr {

std::filesystem::path program_folder() {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the length n bounds the string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(buf, size_t(n))).parent_path();
}

}  // namespace kr
