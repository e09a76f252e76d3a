/*
 * Loads the biome map from an archive and tells which biome lies at a map cell or world position.
 * The BiomeMap constructor takes the picture path and script loader from the process-wide
 * settings, reads each listed biome file into a BiomeInfo keyed by colour, and splits the picture
 * into rectangles. Lookups go from cell to pixel colour to BiomeInfo. Settings must be made before
 * the map is built, as a finished map does not read them again. Returned pointers lead into the
 * map, which must outlive them.
 */
#include "world/biome_map.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "data/wak.h"
#include "data/xml.h"
#include "world/attr_text.h"
#include "world/topology_noise.h"

namespace kr {

namespace {

// The mutex guards the other members. Getters return copies, so the constructor calls the loader
// without the lock held, and a loader may itself use the settings functions.
struct BiomeMapSettings {
    std::mutex lock;
    std::string map_file;
    std::string pixel_scenes = "data/biome/_pixel_scenes.xml";
    BiomeMapImageLoader loader;
};

BiomeMapSettings& settings() {
    static BiomeMapSettings s;
    return s;
}

int32_t fog_type_of(const std::string& text) {
    if (text == "HEAVY_CLEAR_AT_PLAYER") return kFogHeavyClearAtPlayer;
    if (text == "HEAVY_CLEAR_WITH_MAGIC") return kFogHeavyClearWithMagic;
    if (text == "HEAVY_NO_CLEAR") return kFogHeavyNoClear;
    return kFogNone;
}

// Groups are gathered apart because the count that leads them is known only after the last one.
// One RandomColor with input ff0000 and outputs 00ff00,0000ff appends 1, 0xff0000, 2, 0x00ff00,
// 0x0000ff. With no RandomColor nothing is appended, not even a 0.
void read_colour_groups(const XmlElement& random_materials, std::vector<int32_t>& out) {
    std::vector<int32_t> groups;
    int32_t count = 0;
    for (const auto& c : random_materials.children) {
        if (c->name != "RandomColor") continue;
        ++count;
        groups.push_back(int32_t(hex_colour(c->attr("input_color", ""))));
        std::vector<int32_t> outputs;
        std::string list = c->attr("output_colors", "");
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) outputs.push_back(int32_t(hex_colour(list.substr(start, comma - start))));
            start = comma + 1;
        }
        groups.push_back(int32_t(outputs.size()));
        groups.insert(groups.end(), outputs.begin(), outputs.end());
    }
    if (count == 0) return;
    out.push_back(count);
    out.insert(out.end(), groups.begin(), groups.end());
}

// Where a field is passed as its own default, a missing attribute keeps the value BiomeInfo
// started with. For the gradient fields that is 0, unlike the defaults build_biome_block uses.
void read_topology(const XmlElement& t, BiomeInfo& b) {
    b.topology_type = attr_text(t, "type");
    b.wang_template_file = attr_text(t, "wang_template_file");
    // Only the exact text 1 turns this on, while attr_flag accepts other non-zero numbers.
    b.static_tile = t.attr("static_tile", "") == "1";
    b.static_tile_bg_mask = attr_text(t, "static_tile_bg_mask");
    b.lua_script = attr_text(t, "lua_script");
    b.fog_of_war_type = fog_type_of(attr_text(t, "fog_of_war_type"));
    b.background_image = attr_text(t, "background_image");
    b.noise_biome_edges = attr_flag(t, "noise_biome_edges", b.noise_biome_edges);
    b.big_noise_biome_edges = attr_flag(t, "big_noise_biome_edges", b.big_noise_biome_edges);
    b.fat_biome_edges = attr_flag(t, "fat_biome_edges", b.fat_biome_edges);
    if (const XmlElement* rm = t.child("RandomMaterials")) read_colour_groups(*rm, b.colour_groups);
    b.mGradientStartY = attr_float(t, "mGradientStartY", b.mGradientStartY);
    b.mGradientEndY = attr_float(t, "mGradientEndY", b.mGradientEndY);
    b.mGradientLowNoise = attr_float(t, "mGradientLowNoise", b.mGradientLowNoise);
    b.mGradientHighNoise = attr_float(t, "mGradientHighNoise", b.mGradientHighNoise);
    b.mGradientSlopeStartX = attr_double(t, "mGradientSlopeStartX", b.mGradientSlopeStartX);
    b.mGradientSlopeDelta = attr_double(t, "mGradientSlopeDelta", b.mGradientSlopeDelta);
    b.mGradientNoiseScale = attr_double(t, "mGradientNoiseScale", b.mGradientNoiseScale);
    b.mGradientAddNoise = int32_t(attr_double(t, "mGradientAddNoise", b.mGradientAddNoise));
    b.coarse_map_force_terrain = attr_flag(t, "coarse_map_force_terrain", false);
    b.coarse_map_not_terrain = attr_flag(t, "coarse_map_not_terrain", false);
    b.coarse_map_cell_count_always_zero = attr_flag(t, "coarse_map_cell_count_always_zero", false);
    b.coarse_map_inject_light = attr_flag(t, "coarse_map_inject_light", false);
    b.audio_music_2 = attr_text(t, "audio_music_2");
    b.audio_music_enter = attr_text(t, "audio_music_enter");
    b.audio_ambience = attr_text(t, "audio_ambience");
    b.audio_ambience_surface = attr_text(t, "audio_ambience_surface");
    b.topology_name = attr_text(t, "name");
    b.audio_music_energy_coeff = attr_float(t, "audio_music_energy_coeff", b.audio_music_energy_coeff);
    b.audio_music_forced_quietness_duration_seconds =
        attr_float(t, "audio_music_forced_quietness_duration_seconds", b.audio_music_forced_quietness_duration_seconds);
    b.audio_music_no_forced_quietness = attr_flag(t, "audio_music_no_forced_quietness", false);
    b.audio_music_trigger_without_danger = attr_flag(t, "audio_music_trigger_without_danger", false);
}

bool ends_with_lua(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".lua") == 0; }

}  // namespace

std::string biome_map_file() {
    std::lock_guard<std::mutex> g(settings().lock);
    return settings().map_file;
}

void set_biome_map_file(const std::string& path) {
    std::lock_guard<std::mutex> g(settings().lock);
    settings().map_file = path;
}

std::string pixel_scenes_list_path() {
    std::lock_guard<std::mutex> g(settings().lock);
    return settings().pixel_scenes;
}

void set_pixel_scenes_list_path(const std::string& path) {
    std::lock_guard<std::mutex> g(settings().lock);
    settings().pixel_scenes = path;
}

BiomeMapImageLoader biome_map_image_loader() {
    std::lock_guard<std::mutex> g(settings().lock);
    return settings().loader;
}

void set_biome_map_image_loader(BiomeMapImageLoader loader) {
    std::lock_guard<std::mutex> g(settings().lock);
    settings().loader = std::move(loader);
}

// The folder is cut off before the last dot is sought, so data/my.mod/hills.xml gives hills, and
// a.b.xml gives a.b.
std::string biome_name_from_filename(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string read_archive_text(const Wak& archive, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!archive.read(path, bytes)) throw std::runtime_error("missing in archive: " + path);
    return std::string(bytes.begin(), bytes.end());
}

BiomeMap::BiomeMap(const Wak& archive, const std::string& list_path) {
    std::unique_ptr<XmlElement> list = parse_xml(read_archive_text(archive, list_path));

    std::string picture = biome_map_file();
    // A path from set_biome_map_file wins over the list's own attribute.
    if (picture.empty()) picture = list->attr("biome_image_map", "data/biome_impl/biome_map.png");
    if (ends_with_lua(picture)) {
        BiomeMapImageLoader loader = biome_map_image_loader();
        if (!loader || !loader(picture, image)) throw std::runtime_error("cannot run biome map script " + picture);
    } else {
        std::vector<uint8_t> bytes;
        if (!archive.read(picture, bytes) || !decode_png(bytes.data(), bytes.size(), image))
            throw std::runtime_error("cannot load " + picture);
    }

    for (const auto& e : list->children) {
        if (e->name != "Biome") continue;
        BiomeInfo b;
        b.biome_filename = e->attr("biome_filename", "");
        b.color = hex_colour(e->attr("color", ""));
        b.height_index = int32_t(std::atoi(e->attr("height_index", "0").c_str()));
        b.name = biome_name_from_filename(b.biome_filename);
        std::unique_ptr<XmlElement> doc = parse_xml(read_archive_text(archive, b.biome_filename));
        if (const XmlElement* t = doc->child("Topology")) read_topology(*t, b);
        // emplace keeps the first biome of a colour; a later entry with the same colour is
        // dropped, though its file has been read and must exist. An entry without a colour gets 0,
        // black.
        biomes.emplace(b.color, std::move(b));
    }

    const int w = image.width, h = image.height;
    std::vector<uint8_t> visited(size_t(w) * size_t(h), 0);
    std::vector<std::pair<int, int>> stack;
    // Splits the picture into areas of one colour joined by their sides and stores a bounding box
    // for each, also for colours that name no biome. The explicit stack keeps a large area from
    // causing deep recursion.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (visited[size_t(y) * w + x]) continue;
            const uint32_t colour = color_at(x, y);
            BiomeRect r{x, y, x, y};
            visited[size_t(y) * w + x] = 1;
            stack.push_back({x, y});
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                if (px < r.x0) r.x0 = px;
                if (px > r.x1) r.x1 = px;
                if (py < r.y0) r.y0 = py;
                if (py > r.y1) r.y1 = py;
                const int nx[4] = {px - 1, px + 1, px, px};
                const int ny[4] = {py, py, py - 1, py + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
                    uint8_t& v = visited[size_t(ny[k]) * w + nx[k]];
                    if (v || color_at(nx[k], ny[k]) != colour) continue;
                    // Marked when pushed, not when popped, so a cell enters the stack only once.
                    v = 1;
                    stack.push_back({nx[k], ny[k]});
                }
            }
            rects[colour].push_back(r);
        }
    }
}

// The bytes are taken in memory order, red first, so the machine's byte order does not matter: 12
// 34 56 gives 0x123456. The fourth byte is ignored.
uint32_t BiomeMap::color_at(int cx, int cy) const {
    uint8_t px[4];
    std::memcpy(px, &image.pixels[size_t(cy) * size_t(image.width) + size_t(cx)], 4);
    return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
}

const BiomeInfo* BiomeMap::biome_at(int cx, int cy) const {
    if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) return nullptr;
    auto it = biomes.find(color_at(cx, cy));
    return it == biomes.end() ? nullptr : &it->second;
}

const BiomeRect* BiomeMap::rect_at(int cx, int cy) const {
    if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) return nullptr;
    auto it = rects.find(color_at(cx, cy));
    if (it == rects.end()) return nullptr;
    for (const BiomeRect& r : it->second)
        if (r.x0 <= cx && cx <= r.x1 && r.y0 <= cy && cy <= r.y1) return &r;
    return nullptr;
}

// Columns wrap round and rows clamp to the edge. In a map 70 wide, cx -1 leaves a remainder of -1,
// which is corrected to column 69; cy -1 reads row 0.
const BiomeInfo* BiomeMap::biome_at_wrapped(int cx, int cy) const {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    int wx = cx % image.width;
    if (wx < 0) wx += image.width;
    int wy = cy < 0 ? 0 : cy >= image.height ? image.height - 1 : cy;
    return biome_at(wx, wy);
}

// Finds the straight grid cell first; near a border with another biome it then shifts the point by
// noise and takes the cell where it lands. The neighbour only decides whether and how strongly the
// point moves, not the result.
void BiomeMap::cell_of(int x, int y, int& out_cx, int& out_cy) const {
    // World x 0 gives 17920 >> 9 = 35, and x -1 gives 17919 >> 9 = 34.
    const int cx = (x + kBiomeMapWorldLeft) >> kBiomeCellShift;
    int cy = (y + kBiomeMapWorldTop) >> kBiomeCellShift;
    if (cy > image.height - 1) cy = image.height - 1;
    if (cy < 0) cy = 0;
    out_cx = cx;
    out_cy = cy;
    // The map offsets are multiples of 512, so the low nine bits of the raw coordinates already
    // give the place within the cell; x -1 gives 511.
    const int lx = x & 511, ly = y & 511;

    const BiomeInfo* b = biome_at_wrapped(cx, cy);
    if (!b || !b->noise_biome_edges || b->fat_biome_edges) return;

    // The bands match the largest shift below: 11 + 30 = 41 cells when the noise stays within -1
    // to 1.
    const bool left = lx <= 41, top = ly <= 41, right = lx >= 471, bottom = ly >= 471;
    const struct {
        bool when;
        int dx, dy;
    } candidates[8] = {
        {left, -1, 0},           {top, 0, -1},          {right, 1, 0},           {bottom, 0, 1}, {left && top, -1, -1},
        {left && bottom, -1, 1}, {right && top, 1, -1}, {right && bottom, 1, 1},
    };
    const BiomeInfo* n = nullptr;
    bool chosen = false;
    for (const auto& c : candidates) {
        if (!c.when) continue;
        const BiomeInfo* other = biome_at_wrapped(cx + c.dx, cy + c.dy);
        // Each colour has one BiomeInfo, so comparing pointers compares biomes. Sides come before
        // corners, and the first difference ends the search, even a null neighbour, which leaves
        // the straight cell in place.
        if (other != b) {
            n = other;
            chosen = true;
            break;
        }
    }
    if (!chosen || !n || !n->noise_biome_edges) return;

    const double X = double(x + kBiomeMapWorldLeft), Y = double(y + kBiomeMapWorldTop);
    // One sample moves both axes, so its part of the shift runs along a diagonal; the sine and
    // cosine add a slow wave about 1257 cells long.
    const double s = simplex_noise_2d(X * 0.05, Y * 0.05);
    double Xn, Yn;
    if (b->big_noise_biome_edges && n->big_noise_biome_edges) {
        Xn = X + 11.0 * s + 30.0 * std::sin(Y * 0.005);
        Yn = Y + 11.0 * s + 30.0 * std::cos(X * 0.005);
    } else {
        // With x = 1 and s = -1, X goes from 17921 to 17918.5, so the column becomes 34 instead of
        // 35.
        Xn = X + 2.5 * s;
        Yn = Y + 2.5 * s;
    }
    const int ncx = int(Xn) >> kBiomeCellShift, ncy = int(Yn) >> kBiomeCellShift;
    const BiomeInfo* moved = biome_at_wrapped(ncx, ncy);
    // A point that lands in no biome, or in one without noisy edges, keeps the straight cell, so
    // such a biome never gains cells through the noise.
    if (moved && moved->noise_biome_edges) {
        out_cx = ncx;
        out_cy = ncy;
    }
}

// Uses the straight grid, without the ragged borders of cell_of and without wrapping columns.
const BiomeInfo* biome_at_position(const BiomeMap& map, double x, double y) {
    return map.biome_at(biome_cell_x(x), biome_cell_y(y));
}

std::string biome_name_text(const BiomeInfo* biome) { return biome ? "$biome_" + biome->name : std::string(); }

// The null case is tested here because biome_name_text would turn it into an empty string.
std::string biome_name_at(const BiomeMap& map, double x, double y) {
    const BiomeInfo* b = biome_at_position(map, x, y);
    return b ? biome_name_text(b) : "_EMPTY_";
}

}  // namespace kr
