#pragma once
// SPIR-V files and what a kernel's words declare.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

inline constexpr uint32_t kSpirvMagic = 0x07230203;

// The file's bytes as 32-bit words; a trailing partial word is dropped.
// Throws "cannot open shader <path>" when the file cannot be opened.
std::vector<uint32_t> read_spirv(const std::filesystem::path& path);

// The bindings of descriptor set 0 that a module declares, ascending and each
// once: storage buffers, and the uniform buffer where the binding table has
// one (binding_table.h). Throws, naming the kernel, on words that are not a
// well-formed module or on a resource the kernel interface does not have.
std::vector<uint32_t> spirv_bindings(const std::vector<uint32_t>& words, const std::string& kernel);

// The group size a module's LocalSize execution mode gives, or none when it
// has none in literals.
std::optional<std::array<uint32_t, 3>> spirv_local_size(const std::vector<uint32_t>& words);

}  // namespace kr
