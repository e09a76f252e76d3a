#pragma once
// The description of the run carried by an exported GIF file: JSON text signed
// with HMAC-SHA-256 over the text and the SHA-256 of the GIF's own bytes, stored
// in a KRPUMETA application extension.

#include "capture/signing_key.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr {

struct GifWandMeta {
    int32_t slot = 0;
    std::string name;
    bool shuffle = false;
    int32_t spells_per_cast = 0;
    int32_t cast_delay = 0;
    int32_t recharge_time = 0;
    int32_t capacity = 0;
    double mana_max = 0;
    double mana_charge_speed = 0;
    double spread_degrees = 0;
    double speed_multiplier = 0;
    std::vector<std::string> always_cast;
    std::vector<std::string> deck;  // one action id per card slot, empty for an empty slot
};

struct GifMeta {
    std::string build = "dev";
    std::string created;  // UTC "YYYY-MM-DDTHH:MM:SSZ"; filled when embedding if empty
    std::string mode = "world";
    int64_t seed = 0;
    int32_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t duration_ms = 0;
    int32_t active_wand = -1;
    std::vector<GifWandMeta> wands;

    // One line, keys in alphabetical order, no spaces.
    std::string to_json() const;
};

std::string json_number(double x);
std::string json_string(const std::string& text);
std::string json_string_array(const std::vector<std::string>& items);

// The KRPUMETA application extension holding `text` in data sub-blocks.
std::vector<uint8_t> gif_meta_extension(const std::string& text);

// Signs the metadata and inserts it into the finished GIF at `path`, which is
// rewritten through a temporary file so that a failed write leaves it as it
// was. Without a key the text goes in unsigned (no "sig" member). True when
// the whole file was written back; false, with the file untouched, for a file
// that cannot be read, is 12 bytes or shorter, or ends before its colour table.
bool embed_gif_metadata(const std::string& path, GifMeta meta,
                        const std::optional<std::string>& key = gif_signing_key());

}  // namespace kr
