/*
 * Opens the file with fopen and throws on failure, so a returned handle is non-null.
 */
#include "data/binary_file.h"

#include <stdexcept>

namespace kr {

BinaryFile open_binary_file(const std::filesystem::path& path) {
    BinaryFile f(std::fopen(path.c_str(), "rb"));
    if (!f) throw std::runtime_error("cannot open " + path.string());
    return f;
}

}  // namespace kr
