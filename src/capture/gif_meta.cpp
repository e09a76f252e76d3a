/*
 * Turns the description of a run into one line of JSON and splices it into a finished GIF.
 * embed_gif_metadata reads the whole file, finds the end of the global colour table, and builds
 * the text with GifMeta::to_json. Given a key, it signs that text together with a hash of the file
 * as it was before the insertion. gif_meta_extension then cuts the text into GIF sub-blocks, and
 * the file is replaced by its head, the extension and the rest. The json_ helpers produce finished
 * JSON text, which JsonObject joins without further escaping.
 */
#include "capture/gif_meta.h"

#include "capture/hmac_sha256.h"
#include "capture/sha256.h"
#include "platform/file_replace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kr {
namespace {

// Writes members in the order of the calls and does not sort them, so callers must keep the keys
// alphabetical themselves. Keys go out unescaped, values must already be JSON, and close has to be
// called to end the object.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    void member(const char* key, const std::string& value) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += key;
        out_ += "\":";
        out_ += value;
    }
    void close() { out_ += '}'; }

private:
    std::string& out_;
    bool first_ = true;
};

std::string wand_json(const GifWandMeta& w) {
    std::string out;
    JsonObject o(out);
    o.member("always_cast", json_string_array(w.always_cast));
    o.member("capacity", json_number(w.capacity));
    o.member("cast_delay", json_number(w.cast_delay));
    o.member("deck", json_string_array(w.deck));
    o.member("mana_charge_speed", json_number(w.mana_charge_speed));
    o.member("mana_max", json_number(w.mana_max));
    o.member("name", json_string(w.name));
    o.member("recharge_time", json_number(w.recharge_time));
    o.member("shuffle", w.shuffle ? "true" : "false");
    o.member("slot", json_number(w.slot));
    o.member("speed_multiplier", json_number(w.speed_multiplier));
    o.member("spells_per_cast", json_number(w.spells_per_cast));
    o.member("spread_degrees", json_number(w.spread_degrees));
    o.close();
    return out;
}

std::string utc_now_text() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = fseeko(f, 0, SEEK_END) == 0;
    const long long size = ok ? (long long)ftello(f) : -1;
    // An empty file counts as a failure, as does a size that cannot be found.
    ok = ok && size >= 1 && fseeko(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

// JSON has no NaN or infinity, so these become null. Whole numbers below 1e15 in size print
// without a point, and the bound keeps the cast to int64_t in range. Others get six decimals with
// trailing zeros cut, keeping one digit after the point: 2.5 passes through "2.500000" and ends as
// "2.5".
std::string json_number(double x) {
    if (std::isnan(x) || std::isinf(x)) return "null";
    if (x > -1e15 && x < 1e15 && x == std::trunc(x)) return std::to_string(int64_t(x));
    char fixed[400];  // the largest finite double takes 309 digits before the point
    std::snprintf(fixed, sizeof fixed, "%.6f", x);
    std::string s = fixed;
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    // A tiny negative such as -0.0000001 rounds to "-0.000000" and would otherwise keep its sign.
    if (s == "-0.0") s = "0.0";
    return s;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so that bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else if (c >= 0x80) {
                // Keeps the output ASCII. The replacement is per byte, so a two-byte UTF-8 letter
                // becomes two question marks.
                out += '?';
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string json_string_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += json_string(items[i]);
    }
    out += ']';
    return out;
}

std::string GifMeta::to_json() const {
    std::string wand_list = "[";
    for (size_t i = 0; i < wands.size(); ++i) {
        if (i) wand_list += ',';
        wand_list += wand_json(wands[i]);
    }
    wand_list += ']';

    std::string out;
    JsonObject o(out);
    o.member("active_wand", json_number(active_wand));
    o.member("build", json_string(build));
    o.member("created", json_string(created));
    o.member("duration_ms", json_number(duration_ms));
    o.member("frames", json_number(frames));
    o.member("generator", json_string("kerva_gpu"));
    o.member("height", json_number(height));
    o.member("mode", json_string(mode));
    o.member("seed", json_number(double(seed)));
    o.member("v", json_number(1));
    o.member("wands", wand_list);
    o.member("width", json_number(width));
    o.close();
    return out;
}

std::vector<uint8_t> gif_meta_extension(const std::string& text) {
    // The extension introducer and application label, then 0x0B for the 11 bytes that follow: an
    // 8-byte identifier and the 3-byte "1.0".
    std::vector<uint8_t> ext = {0x21, 0xFF, 0x0B, 'K', 'R', 'P', 'U', 'M', 'E', 'T', 'A', '1', '.', '0'};
    ext.reserve(ext.size() + text.size() + text.size() / 255 + 2);
    // A sub-block has one length byte and so holds at most 255 bytes: 600 bytes of text are split
    // into 255, 255 and 90.
    for (size_t at = 0; at < text.size(); at += 255) {
        const size_t n = std::min<size_t>(255, text.size() - at);
        ext.push_back(uint8_t(n));
        ext.insert(ext.end(), text.begin() + long(at), text.begin() + long(at + n));
    }
    // A sub-block of length zero ends the extension.
    ext.push_back(0);
    return ext;
}

bool embed_gif_metadata(const std::string& path, GifMeta meta, const std::optional<std::string>& key) {
    std::vector<uint8_t> gif;
    if (!read_whole_file(path, gif) || gif.size() <= 12) return false;

    const uint8_t packed = gif[10];
    // The header and screen descriptor take 13 bytes. If bit 7 is set, a colour table of 3 bytes
    // per entry follows: low bits of 7 mean 256 entries, 768 bytes, and an insertion point of 781.
    const size_t insert_at = 13 + ((packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : 0);
    if (gif.size() < insert_at) return false;

    // Filled in before the text is built, so that the signature covers the time too.
    if (meta.created.empty()) meta.created = utc_now_text();
    std::string text = meta.to_json();
    if (key) {
        Sha256 file_hash;
        file_hash.update(gif.data(), gif.size());
        const auto digest = file_hash.finish();
        // The signed message is the JSON without "sig", a newline, and the lowercase hex SHA-256
        // of the GIF without the extension. A checker must take both out again to get the same
        // bytes.
        const std::string signature = hmac_sha256_hex(*key, text + "\n" + hex_lower(digest.data(), digest.size()));
        // Drops the closing brace so that "sig" can be added as the last member.
        text.pop_back();
        text += ",\"sig\":" + json_string(signature) + "}";
    }

    return bool(replace_file(path, {FileBytes(gif.data(), insert_at), gif_meta_extension(text),
                                    FileBytes(gif.data() + insert_at, gif.size() - insert_at)}));
}

}  // namespace kr
