#pragma once
// World files: the world store's chunks, so that a later run with the same
// world seed starts from the changed world. Little-endian: the magic
// "KRWORLD2", the check value (the world seed's 32 bits as int32) and the
// chunk count (int32), then per chunk its key (int64), the compressed size n
// (uint32, 1 to 1,048,576) and one compressed buffer of the chunk's 16,384
// bytes. Files of version 1 ("KRWORLD1", each chunk the key and the raw bytes)
// are read too.
#include <cstdint>
#include <string>

#include "world/world_store.h"

namespace kr {

inline constexpr uint32_t kMaxWorldChunkBytes = 1u << 20;

// Writes every chunk of the store to a temporary file beside the path and
// renames it over the path, so a failed save leaves the old file as it was.
// False with the reason when the file could not be written whole.
bool save_world_file(const ChunkCells& chunks, const std::string& path, int32_t check, std::string* reason = nullptr);

// Reads the chunks of the file into the store, each replacing a chunk of the
// same key. False with the reason when the file cannot be read, is no world
// file, holds another check value or stops short; the chunks read before a
// failure stay in the store. Bytes after the last counted chunk are ignored.
bool load_world_file(ChunkCells& chunks, const std::string& path, int32_t check, std::string* reason = nullptr);

}  // namespace kr
