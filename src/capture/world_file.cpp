/*
 * Writes the store's chunks to one file and reads them back, each chunk compressed on its own by
 * Blosc2. Saving builds the whole file in memory and hands it to replace_file at the end, so a
 * chunk that fails to compress leaves the disk untouched. Loading checks magic and check value
 * before it touches the store, then takes the chunks one by one.
 */
#include "capture/world_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/clip_codec.h"
#include "capture/regular_file.h"
#include "platform/file_replace.h"

namespace kr {

namespace {

constexpr int32_t kChunkBytes = kChunkCellCount * 4;

template <typename T>
void append(std::vector<uint8_t>& out, T v) {
    // The value goes out in the host's own byte order and read_value takes it back the same way,
    // so the little-endian layout rests on the machine being little-endian.
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + sizeof v);
}

bool fail(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

void start_codec() {
    blosc2_init();
    blosc2_set_nthreads(4);
}

template <typename T>
bool read_value(std::FILE* f, T& v) {
    return std::fread(&v, sizeof v, 1, f) == 1;
}

}  // namespace

bool save_world_file(const ChunkCells& chunks, const std::string& path, int32_t check, std::string* reason) {
    start_codec();
    blosc1_set_compressor("zstd");
    std::vector<uint8_t> bytes;
    // The header takes 16 bytes: 8 of magic and two int32. The 512 per chunk is only an estimate;
    // the vector grows when chunks need more.
    bytes.reserve(16 + chunks.size() * 512);
    bytes.insert(bytes.end(), {'K', 'R', 'W', 'O', 'R', 'L', 'D', '2'});
    append(bytes, check);
    append(bytes, int32_t(chunks.size()));
    // Blosc2 adds up to 32 bytes to data it cannot shrink, so even such a chunk fits.
    std::vector<uint8_t> packed(kChunkBytes + 32);
    for (const auto& [key, cells] : chunks) {
        // Level 5, with byte shuffle over 4-byte elements: bytes of equal rank in the cells are
        // put next to each other, which helps when neighbouring cells hold similar numbers.
        const int n = blosc2_compress(5, 1, 4, cells.data(), kChunkBytes, packed.data(), int32_t(packed.size()));
        if (n <= 0) return fail(reason, "a chunk did not compress");
        append(bytes, int64_t(key));
        append(bytes, uint32_t(n));
        bytes.insert(bytes.end(), packed.begin(), packed.begin() + n);
    }
    const FileWrite written = replace_file(path, {bytes});
    return written ? true : fail(reason, written.reason);
}

bool load_world_file(ChunkCells& chunks, const std::string& path, int32_t check, std::string* reason) {
    const FilePtr file = open_regular_file(path, reason);
    if (!file) return false;
    std::FILE* f = file.get();
    char magic[8];
    int32_t stored_check = 0, count = 0;
    if (std::fread(magic, 1, 8, f) != 8 || !read_value(f, stored_check) || !read_value(f, count))
        return fail(reason, "shorter than a world file's header");
    const bool v2 = std::memcmp(magic, "KRWORLD2", 8) == 0;
    if (!v2 && std::memcmp(magic, "KRWORLD1", 8) != 0) return fail(reason, "not a world file");
    if (stored_check != check)
        return fail(reason, "written under another world seed (" + std::to_string(stored_check) + ")");
    start_codec();
    std::vector<uint8_t> packed;
    for (int32_t i = 0; i < count; ++i) {
        const std::string at = "chunk " + std::to_string(i) + " of " + std::to_string(count) + ": ";
        std::vector<int32_t> cells(kChunkCellCount, 0);
        int64_t key = 0;
        if (!read_value(f, key)) return fail(reason, at + "cut short");
        if (v2) {
            uint32_t n = 0;
            if (!read_value(f, n)) return fail(reason, at + "cut short");
            // The limit is checked before the buffer is sized, so a damaged length cannot ask for
            // more than 1 MiB.
            if (n == 0 || n > kMaxWorldChunkBytes) return fail(reason, at + "size " + std::to_string(n) + " out of range");
            packed.resize(n);
            if (std::fread(packed.data(), 1, n, f) != n) return fail(reason, at + "cut short");
            // Any other length than a full chunk counts as damage, even when decompression itself
            // reports no error.
            if (blosc2_decompress(packed.data(), int32_t(n), cells.data(), kChunkBytes) != kChunkBytes)
                return fail(reason, at + "does not decompress");
        } else if (std::fread(cells.data(), 1, kChunkBytes, f) != size_t(kChunkBytes)) {
            return fail(reason, at + "cut short");
        }
        // Only a chunk read in full gets here, so one that is cut short leaves the stored chunk of
        // that key as it was. The cast undoes the one made on saving, and the key's 64 bits stay
        // the same.
        chunks[uint64_t(key)] = std::move(cells);
    }
    return true;
}

}  // namespace kr
