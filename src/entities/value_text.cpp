/*
 * Converts doubles to field text and back. Writing settles NaN, infinities and whole numbers first
 * and rounds the rest to nine significant digits, so 1234567.891 is stored as 1234567.89 and reads
 * back as that. Reading tries from_chars and turns to strtod when that does not take the whole
 * text.
 */
#include "entities/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kr {

namespace {

// The top bit of the 52-bit mantissa, which is set in a quiet NaN and clear in a signalling one.
constexpr uint64_t kQuietBit = uint64_t(1) << 51;
constexpr uint64_t kMantissaMask = (uint64_t(1) << 52) - 1;

std::string nan_text(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const uint64_t mantissa = bits & kMantissaMask;
    std::string out = negative ? "-" : "";
    if (negative && mantissa == kQuietBit) return out + "nan(ind)";  // the default NaN of arithmetic
    if (mantissa & kQuietBit) return out + "nan";
    return out + "nan(snan)";
}

}  // namespace

std::string number_to_text(double x) {
    if (std::isnan(x)) return nan_text(x);
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // The 1e15 limit keeps the cast well inside int64_t.
    if (std::floor(x) == x && std::fabs(x) < 1e15) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x));
        return std::string(buf, r.ptr);
    }
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 9);
    if (r.ec == std::errc()) return std::string(buf, r.ptr);
    std::snprintf(buf, sizeof buf, "%.9g", x);
    return buf;
}

bool text_to_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    double value = 0;
    auto r = std::from_chars(first, last, value, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == last) {
        out = value;
        return true;
    }
    // Out-of-range text also lands here: 1e999 gives infinity and a true result.
    char* end = nullptr;
    out = std::strtod(first, &end);
    return end == last;
}

}  // namespace kr
