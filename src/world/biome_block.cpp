/*
 * Packs the Topology attributes of a biome file into a flat record of 32 words and evaluates that
 * record. build_biome_block parses the file and writes flag bits, edge bits and floats kept as raw
 * bits, with a default for what is not given. BiomeBlock::from_words wraps such a record, and
 * gradient_range and inside_noise read it back. Writer and readers share the word and bit
 * positions, so they must change together.
 */
#include "world/biome_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "data/wak.h"
#include "data/xml.h"
#include "world/topology_noise.h"
#include "world/world_switches.h"

namespace kr {

namespace {

// The position of a name is the number stored in the flags word, so reordering either table
// changes what the records mean. The readers take four bits of it, which leaves room for 16 names.
constexpr const char* kNoiseTypes[] = {"IQ2_SIMPLEX1234", "IQ_SIMPLEX", "SIN_CAPPED_EVERYTHING", "SIN_CAPPED_SIMPLEX"};
constexpr const char* kInsideNoiseTypes[] = {"IQNoise",    "DirtyPeeNoise",  "QemNoise",
                                             "WhiteNoise", "MixNoise",       "SimplexNoise",
                                             "STB_Perlin", "FastBlockNoise", "SimplexNoise1234"};

uint32_t float_bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// An exact name gives its table position, so SimplexNoise gives 5. Other text goes through atoi,
// so a word that is neither listed nor a number gives 0, not def.
template <size_t N>
uint32_t named_or_decimal(const XmlElement* t, const char* attr, const char* const (&names)[N], uint32_t def) {
    const std::string* v = t ? t->find_attr(attr) : nullptr;
    if (!v) return def;
    for (size_t i = 0; i < N; ++i)
        if (*v == names[i]) return uint32_t(i);
    return uint32_t(std::atoi(v->c_str()));
}

bool int_flag(const XmlElement* t, const char* attr) {
    const std::string* v = t ? t->find_attr(attr) : nullptr;
    return v && std::atoi(v->c_str()) != 0;
}

// An absent file and one that does not parse both give null, and the caller then uses the
// defaults.
std::unique_ptr<XmlElement> read_biome_document(const Wak& archive, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!archive.read(path, bytes)) return nullptr;
    try {
        return parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

float BiomeBlock::f(int word) const {
    float v;
    std::memcpy(&v, &words[size_t(word)], 4);
    return v;
}

// A shorter vector leaves the remaining words 0; words past the 32nd are ignored.
BiomeBlock BiomeBlock::from_words(const std::vector<uint32_t>& w) {
    BiomeBlock b;
    std::copy_n(w.begin(), std::min<size_t>(w.size(), 32), b.words.begin());
    return b;
}

std::vector<uint32_t> build_biome_block(const Wak& archive, const std::string& biome_path) {
    std::unique_ptr<XmlElement> doc = read_biome_document(archive, biome_path);
    const XmlElement* t = doc ? doc->child("Topology") : nullptr;

    std::vector<uint32_t> w(32, 0);
    uint32_t flags = 0;
    // Set only where a Topology exists without the attribute; with no Topology the bit stays
    // clear. A Topology with no attributes gives flags 0x15003: bits 0 and 1, inside type 5 << 12
    // and gradient mode 1 << 16.
    if (t && !t->find_attr("wang_template_file")) flags |= kBlockNoWangTemplate;
    const std::string* fbm = t ? t->find_attr("mInsideNoiseFBM") : nullptr;
    if (!fbm || std::atoi(fbm->c_str()) != 0) flags |= kBlockInsideFbm;
    if (int_flag(t, "mInsidePerlinSquared")) flags |= kBlockInsideSquared;
    if (int_flag(t, "mInsidePerlinClamped")) flags |= kBlockInsideClamped;
    if (int_flag(t, "mInsidePerlinScaled")) flags |= kBlockInsideScaled;
    if (int_flag(t, "mInsidePerlinForceInside")) flags |= kBlockInsideForceInside;
    if (int_flag(t, "mInsidePerlinOffsetBySeed")) flags |= kBlockInsideOffsetBySeed;
    flags |= named_or_decimal(t, "noise_type", kNoiseTypes, 0) << 8;
    flags |= named_or_decimal(t, "mInsideNoiseType", kInsideNoiseTypes, 5) << 12;
    const std::string* add = t ? t->find_attr("mGradientAddNoise") : nullptr;
    flags |= (uint32_t(add ? std::atoi(add->c_str()) : 1) & 15u) << 16;
    w[kWordFlags] = flags;

    // These switches go through atof, so 0.5 counts as on here, while int_flag would read it as 0.
    auto edge = [t](const char* attr, bool def) {
        const std::string* v = t ? t->find_attr(attr) : nullptr;
        return v ? std::atof(v->c_str()) != 0.0 : def;
    };
    uint32_t edges = 0;
    if (edge("noise_biome_edges", true)) edges |= 1u;
    if (edge("big_noise_biome_edges", true)) edges |= 2u;
    if (edge("fat_biome_edges", false)) edges |= 4u;
    if (world_switches().no_border) edges = 0;
    w[kWordEdgeFlags] = edges;
    w[kWordRegionSlot] = uint32_t(-1);

    struct FloatWord {
        int word;
        const char* attr;
        float def;
    };
    static constexpr FloatWord kFloats[] = {
        {kWordInsideScaleX, "mInsidePerlinScaleX", 1.0f},
        {kWordInsideScaleY, "mInsidePerlinScaleY", 1.0f},
        {kWordInsideScaleMin, "mInsidePerlinScaleMin", 0.0f},
        {kWordInsideScaleMax, "mInsidePerlinScaleMax", 0.0f},
        {kWordInsideOffsetX, "mInsidePerlinOffsetX", 0.0f},
        {kWordInsideOffsetY, "mInsidePerlinOffsetY", 0.0f},
        {kWordInsideAddValue, "mInsideAddValue", 0.0f},
        {kWordMultiplierGradient, "mMultiplierGradient", 1.0f},
        {kWordMultiplierPerlin, "mMultiplierPerlin", 1.0f},
        {kWordMultiplierExtraPerlin, "mMultiplierExtraPerlin", 1.0f},
        {kWordGradientStartY, "mGradientStartY", -512.0f},
        {kWordGradientEndY, "mGradientEndY", 512.0f},
        {kWordGradientSlopeStartX, "mGradientSlopeStartX", 0.0f},
        {kWordGradientSlopeDelta, "mGradientSlopeDelta", 1.0f},
        {kWordGradientNoiseScale, "mGradientNoiseScale", 0.01f},
        {kWordGradientLowNoise, "mGradientLowNoise", -100.0f},
        {kWordGradientHighNoise, "mGradientHighNoise", 100.0f},
    };
    // An attribute whose text is not a number stores 0, not the default. Words 19 and 21 to 31
    // have no entry and stay 0.
    for (const FloatWord& fw : kFloats) {
        const std::string* v = t ? t->find_attr(fw.attr) : nullptr;
        w[size_t(fw.word)] = float_bits(v ? float(std::atof(v->c_str())) : fw.def);
    }
    return w;
}

// Mode 0 keeps both lines flat, and mode 3 tilts them alike: with the defaults, x = 100 gives -412
// and 612. Other modes move each line by its own noise, sampled at the line's unmoved height; mode
// 2 uses the fractal sum for the start line only. With the default low noise of -100, a start
// sample of 0.5 moves -512 to -562.
void BiomeBlock::gradient_range(float x, float offset, float& start, float& end) const {
    start = f(kWordGradientStartY);
    end = f(kWordGradientEndY);
    const int mode = add_noise_mode();
    if (mode == 0) return;
    if (mode == 3) {
        float d = (x - f(kWordGradientSlopeStartX)) * f(kWordGradientSlopeDelta);
        start += d;
        end += d;
        return;
    }
    const float scale = f(kWordGradientNoiseScale);
    const float u = (x + offset) * scale;
    const float start_noise = mode == 2 ? simplex_fbm_2d(u, scale * start) : float(simplex_noise_2d(u, scale * start));
    const float end_noise = float(simplex_noise_2d(u, scale * end));
    start = start_noise * f(kWordGradientLowNoise) + start;
    end = end_noise * f(kWordGradientHighNoise) + end;
}

// The noise is shaped in a fixed order: square, clamp, scale. With the last two both set, scaling
// works on the clamped value. Scaling takes -1 to the minimum, 0 to the middle and 1 to the
// maximum. mInsideAddValue and the multipliers are not applied here.
float BiomeBlock::inside_noise(float x, float y, uint32_t seed) const {
    float u = x * 0.052434418f * f(kWordInsideScaleX) + 0.1f + f(kWordInsideOffsetX);
    float v = y * 0.052434418f * f(kWordInsideScaleY) + 0.1f + f(kWordInsideOffsetY);
    const uint32_t fl = flags();
    if (fl & kBlockInsideOffsetBySeed) {
        u += float(seed) * 1.312e-5f;
        v += float(seed) * 2.331e-5f;
    }
    const int type = inside_noise_type();
    float n = (fl & kBlockInsideFbm) ? fbm_octaves([type](float a, float b) { return noise_by_type(type, a, b); }, u, v)
                                     : noise_by_type(type, u, v);
    if (fl & kBlockInsideSquared) n = n * n;
    if (fl & kBlockInsideClamped) n = std::max(std::min(n, f(kWordInsideScaleMax)), f(kWordInsideScaleMin));
    if (fl & kBlockInsideScaled)
        n = (f(kWordInsideScaleMax) - f(kWordInsideScaleMin)) * (0.5f * n + 0.5f) + f(kWordInsideScaleMin);
    return n;
}

}  // namespace kr
