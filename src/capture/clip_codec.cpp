/*
 * Forwards the clip path's second-version names to c-blosc 1, with compression checked only for
 * negative sizes and decompression for a header that agrees with both buffers.
 */
#include "capture/clip_codec.h"

#include <blosc.h>

namespace kr {

std::mutex clip_codec_mutex;

void blosc2_init() { blosc_init(); }

int blosc1_set_compressor(const char* name) { return blosc_set_compressor(name); }

int blosc2_set_nthreads(int16_t threads) { return blosc_set_nthreads(threads); }

int blosc2_compress(int level, int shuffle, int32_t type_size, const void* src, int32_t src_size, void* dest,
                    int32_t dest_size) {
    // A negative size would turn into a huge size_t in the casts below.
    if (src_size < 0 || dest_size < 0) return -1;
    return blosc_compress(level, shuffle, size_t(type_size), size_t(src_size), src, dest, size_t(dest_size));
}

int blosc2_decompress(const void* src, int32_t src_size, void* dest, int32_t dest_size) {
    if (src_size < BLOSC_MIN_HEADER_LENGTH || dest_size <= 0) return -1;
    size_t stated = 0;
    if (blosc_cbuffer_validate(src, size_t(src_size), &stated) != 0 || stated != size_t(dest_size)) return -1;
    size_t raw = 0, packed = 0, block = 0;
    // blosc_decompress takes no source length, so the header's packed size must equal src_size
    // beforehand.
    blosc_cbuffer_sizes(src, &raw, &packed, &block);
    if (packed != size_t(src_size) || block < 1 || block > stated) return -1;
    return blosc_decompress(src, dest, size_t(dest_size));
}

}  // namespace kr
