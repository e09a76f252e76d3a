#pragma once
// The compression library of the clip path and of world files, under the
// names of its second major version. The library on this system is c-blosc
// 1.21, so each call maps to its first-version form; buffers written here are
// c-blosc 1 buffers and do not read back with a second-version build (nor the
// other way round).
#include <cstdint>
#include <mutex>

namespace kr {

// Held around every library call of the clip path (the recorder's compressor,
// frame decompression, the clip-folder writer, the clip editor, GIF export).
// World files, read and written only at start-up and at exit, go without it.
extern std::mutex clip_codec_mutex;

void blosc2_init();
// Selects the codec by name ("zstd"); the library's code, or -1 when unknown.
int blosc1_set_compressor(const char* name);
int blosc2_set_nthreads(int16_t threads);
// Compresses src_size bytes of src into dest; the compressed size, or 0 when it
// does not fit into dest_size bytes, or a negative error.
int blosc2_compress(int level, int shuffle, int32_t type_size, const void* src, int32_t src_size, void* dest,
                    int32_t dest_size);
// Decompresses the src_size bytes of src into dest_size bytes of dest; the
// decompressed size, or a negative error. The buffer's header is checked
// against the bytes given first: its compressed size must equal src_size, its
// decompressed size dest_size and its block size lie in 1 to dest_size, so a
// lying header is refused before the library reads anything past src_size.
int blosc2_decompress(const void* src, int32_t src_size, void* dest, int32_t dest_size);

}  // namespace kr
