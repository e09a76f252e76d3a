#pragma once
// Attribute texts read with the C library's conversions, as the game's files
// expect: decimal integers as atoi, decimals as atof, colours as strtoul base 16.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "data/xml.h"

namespace kr {

inline int32_t attr_int(const XmlElement& e, const char* name, int32_t def) {
    const std::string* v = e.find_attr(name);
    return v ? int32_t(std::atoi(v->c_str())) : def;
}

// As attr_int, but a value outside the 32-bit range is refused, naming the file and the attribute.
inline int32_t attr_int_checked(const XmlElement& e, const char* name, int32_t def, const std::string& file) {
    const std::string* v = e.find_attr(name);
    if (!v) return def;
    errno = 0;
    const long long n = std::strtoll(v->c_str(), nullptr, 10);
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX)
        throw std::runtime_error(file + ": " + e.name + " attribute " + name + " value \"" + *v + "\" is out of range");
    return int32_t(n);
}

inline double attr_double(const XmlElement& e, const char* name, double def) {
    const std::string* v = e.find_attr(name);
    return v ? std::atof(v->c_str()) : def;
}

inline float attr_float(const XmlElement& e, const char* name, float def) { return float(attr_double(e, name, def)); }

// True when the decimal value is not 0 (a text that reads as NaN counts as true).
inline bool attr_flag(const XmlElement& e, const char* name, bool def) {
    const std::string* v = e.find_attr(name);
    return v ? std::atof(v->c_str()) != 0.0 : def;
}

inline std::string attr_text(const XmlElement& e, const char* name) { return e.attr(name, ""); }

inline uint32_t hex_colour(const std::string& text) {
    return uint32_t(std::strtoul(text.c_str(), nullptr, 16)) & 0xffffffu;
}

}  // namespace kr
