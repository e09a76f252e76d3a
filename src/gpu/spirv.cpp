/*
 * Loads SPIR-V modules and reads their interface straight from the instruction words.
 * spirv_bindings walks the module once to collect decorations, pointer types and variables by id,
 * then joins them and checks each binding against the binding table. spirv_local_size makes its
 * own shorter walk. Both step by the word count in each instruction's first word.
 */
#include "gpu/spirv.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "gpu/binding_table.h"

namespace kr {

std::vector<uint32_t> read_spirv(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open shader " + path.string());
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The division rounds down: a 10-byte file gives 2 words and its last 2 bytes are not copied.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::copy_n(bytes.data(), words.size() * 4, reinterpret_cast<char*>(words.data()));
    return words;
}

namespace {

// Opcodes, execution modes, decorations and storage classes as SPIR-V numbers them; the values are
// fixed by that format.
enum : uint32_t {
    kOpExecutionMode = 16,
    kOpTypePointer = 32,
    kOpVariable = 59,
    kOpDecorate = 71,
    kExecutionModeLocalSize = 17,
    kDecorationBufferBlock = 3,
    kDecorationBinding = 33,
    kDecorationDescriptorSet = 34,
    kStorageUniform = 2,
    kStorageBuffer = 12,
};

struct Variable {
    uint32_t pointer_type = 0;
    uint32_t storage = 0;
};

}  // namespace

std::vector<uint32_t> spirv_bindings(const std::vector<uint32_t>& words, const std::string& kernel) {
    auto malformed = [&] { return std::runtime_error("kernel " + kernel + ": malformed SPIR-V module"); };
    // A module starts with a five-word header, so instructions begin at word 5.
    if (words.size() < 5) throw malformed();

    std::map<uint32_t, uint32_t> binding, set;
    std::set<uint32_t> buffer_blocks;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> pointers;  // id -> (storage class, pointee)
    std::map<uint32_t, Variable> variables;
    for (std::size_t at = 5; at < words.size();) {
        // The high half is the instruction's length including this word, the low half its opcode:
        // 0x00040047 is a 4-word OpDecorate (71).
        const uint32_t count = words[at] >> 16;
        const uint32_t op = words[at] & 0xFFFF;
        // A zero length would loop forever, and one past the end would read outside the vector.
        if (count == 0 || at + count > words.size()) throw malformed();
        const uint32_t* w = &words[at];
        if (op == kOpDecorate && count >= 3) {
            // Decorations come before the variables they name, so they are only stored here and
            // matched after the walk.
            if (w[2] == kDecorationBinding && count >= 4)
                binding[w[1]] = w[3];
            else if (w[2] == kDecorationDescriptorSet && count >= 4)
                set[w[1]] = w[3];
            else if (w[2] == kDecorationBufferBlock)
                buffer_blocks.insert(w[1]);
        } else if (op == kOpTypePointer && count >= 4) {
            pointers[w[1]] = {w[2], w[3]};
        } else if (op == kOpVariable && count >= 4) {
            // Keyed by the result id in w[2]; w[1] is the pointer type and w[3] the storage class.
            variables[w[2]] = {w[1], w[3]};
        }
        at += count;
    }

    std::set<uint32_t> result;
    for (const auto& [id, b] : binding) {
        const auto v = variables.find(id);
        if (v == variables.end()) continue;
        const std::string where = "kernel " + kernel + ": binding " + std::to_string(b);
        // A variable without a set decoration passes as set 0.
        if (set.count(id) && set[id] != 0)
            throw std::runtime_error(where + " is in descriptor set " + std::to_string(set[id]) + ", not 0");
        const auto ptr = pointers.find(v->second.pointer_type);
        const uint32_t pointee = ptr == pointers.end() ? 0 : ptr->second.second;
        // SPIR-V has two forms of storage buffer: the StorageBuffer class, or the older Uniform
        // class whose struct is decorated BufferBlock. Uniform without that decoration is a
        // uniform buffer.
        const bool storage = v->second.storage == kStorageBuffer ||
                             (v->second.storage == kStorageUniform && buffer_blocks.count(pointee));
        const bool uniform = v->second.storage == kStorageUniform && !buffer_blocks.count(pointee);
        // The range is checked before the binding is looked up in the table.
        if (b >= kBindingCount)
            throw std::runtime_error(where + " is beyond the last binding " + std::to_string(kBindingCount - 1));
        if (binding_descriptor_type(b) == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER) {
            if (!uniform) throw std::runtime_error(where + " is not a uniform buffer");
        } else if (!storage) {
            throw std::runtime_error(where + " is not a storage buffer");
        }
        // Two variables may share one binding; the set keeps it once and sorts, since the loop
        // runs in id order.
        result.insert(b);
    }
    return {result.begin(), result.end()};
}

// Unlike spirv_bindings this never throws on bad lengths: it stops and returns none. The first
// LocalSize found wins, with x, y and z in words 3 to 5.
std::optional<std::array<uint32_t, 3>> spirv_local_size(const std::vector<uint32_t>& words) {
    for (std::size_t at = 5; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) break;
        const uint32_t* w = &words[at];
        if ((w[0] & 0xFFFF) == kOpExecutionMode && count >= 6 && w[2] == kExecutionModeLocalSize)
            return std::array<uint32_t, 3>{w[3], w[4], w[5]};
        at += count;
    }
    return std::nullopt;
}

}  // namespace kr
