/*
 * Expands a FastLZ block by alternating between literal runs and copies of earlier output,
 * checking input and output room before each one.
 */
#include "world/fastlz.h"

namespace kr {

bool decompress_fastlz(const uint8_t* in, size_t in_length, std::vector<uint8_t>& out, size_t out_limit) {
    out.clear();
    if (in_length == 0) return true;
    const uint32_t level = in[0] >> 5;
    if (level > 1) return false;
    size_t ip = 1;
    // The level bits are masked off, so the first instruction is always a literal run, of 1 to 32
    // bytes.
    uint32_t ctrl = in[0] & 31u;
    for (;;) {
        if (ctrl < 32) {
            const size_t run = size_t(ctrl) + 1;
            // Compared by subtraction, which cannot wrap because ip never passes in_length and out
            // never passes out_limit.
            if (in_length - ip < run || out_limit - out.size() < run) return false;
            out.insert(out.end(), in + ip, in + ip + run);
            ip += run;
        } else {
            // Lengths are stored less 3, and 6 means more bytes follow: control 0xE0 and then 10
            // give 6 + 10 + 3 = 19 bytes.
            size_t len = (ctrl >> 5) - 1;
            if (len == 6) {
                if (level == 0) {
                    if (ip >= in_length) return false;
                    len += in[ip++];
                } else {
                    uint8_t add;
                    do {
                        if (ip >= in_length) return false;
                        add = in[ip++];
                        len += add;
                    } while (add == 255);
                }
            }
            if (ip >= in_length) return false;
            const uint8_t low = in[ip++];
            size_t distance = ((size_t(ctrl & 31u) << 8) | low) + 1;
            if (level == 1 && low == 255 && (ctrl & 31u) == 31) {
                if (in_length - ip < 2) return false;
                // The short form ends at 31 * 256 + 255 + 1 = 8192, so the two extra bytes count
                // on from there: 1 and 2 give 8450.
                distance = 8192 + size_t(in[ip]) * 256 + in[ip + 1];
                ip += 2;
            }
            const size_t count = len + 3;
            if (distance > out.size() || out_limit - out.size() < count) return false;
            // One by one: the source may overlap the bytes being written.
            size_t from = out.size() - distance;
            // Indexes stay valid when out reallocates; distance 1 repeats the last byte.
            for (size_t i = 0; i < count; ++i) out.push_back(out[from + i]);
        }
        if (ip >= in_length) return true;
        ctrl = in[ip++];
    }
}

}  // namespace kr
