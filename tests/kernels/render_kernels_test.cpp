// The render kernels on lavapipe: a small window of known cells and a tiny
// material table, recorded through the engine's own render recording, with
// outPix (and the clip capture) read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "capture/png_writer.h"
#include "cell_world_fixture.h"
#include "core/recording/render_recording.h"
#include "sky/sky_buffer.h"
#include "gpu/mat_render.h"
#include "gpu/vk_check.h"
#include "sky/sky_atlas.h"
#include "ui/overlay_canvas.h"
#include "ui/overlay_staging.h"

namespace kr {
namespace {

constexpr int W = 1024, H = 576;

// Render flags: bit 0 lighting, bit 2 no fog of war, bit 3 no glow.
constexpr uint32_t kFlat = 4 | 8;  // plain colours: no light, fog or glow
constexpr uint32_t kGlowOnly = 4;  // glow, no light or fog

constexpr const char* kMaterials = R"(
  <CellData name="air" cell_type="liquid" liquid_static="1" />
  <CellData name="rock" cell_type="liquid" liquid_static="1" wang_color="ff6a5a4e" />
  <CellData name="moss" cell_type="liquid" liquid_static="1" wang_color="ff2f8a3c" />
  <CellData name="stone" cell_type="liquid" liquid_static="1">
    <Graphics texture_file="data/materials_gfx/rock.png" />
  </CellData>
  <CellData name="fire" cell_type="fire" wang_color="ffff9020" lifetime="40" gfx_glow="600" tags="[fire]" />
)";

uint32_t rgb_of(uint32_t argb) { return argb & 0xFFFFFFu; }
int channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFFu); }
int brightness(uint32_t argb) { return channel(argb, 16) + channel(argb, 8) + channel(argb, 0); }

// The cell world with what only the render reads: the demo game's material
// textures and the matRender words.
class RenderWorld : public test::CellWorld {
public:
    RenderWorld() : CellWorld(kMaterials), wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak") {
        textures = load_material_textures(wak, table);
        const uint64_t texel_bytes = textures.texels.size() * 4;
        g.destroy_buffer(g.matTexels);
        g.make_buffer(g.matTexels, texel_bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        g.upload_whole(g.matTexels, textures.texels.data(), texel_bytes);
        g.upload_whole(g.matTexIndex, textures.index.data(), textures.index.size() * 4);
        mat_render = build_mat_render_words(table);
        g.upload_whole(g.matRender, mat_render.data(), mat_render.size() * 4);
        write_buffer_table_sets(g);
        g.zero_now(g.overlay, 0, g.overlay.size);
        // No simulation runs before these renders to clear the sprite layers.
        g.zero_now(g.spriteLayer0, 0, g.spriteLayer0.size);
        g.zero_now(g.spriteLayer2, 0, g.spriteLayer2.size);
        // The render reads the simulation's copy of the control block.
        g.copy_now(g.ctrl, 0, g.ctrlR, 0, g.ctrlR.size);
        KR_VK(vkMapMemory(g.dev, g.readback.mem, 0, VK_WHOLE_SIZE, 0, &readback));
    }
    ~RenderWorld() { vkUnmapMemory(g.dev, g.readback.mem); }

    // The player's position in the control block, and the render's copy of it.
    void place_player(float x, float y) {
        auto* words = static_cast<float*>(mapped.ctrlPtr);
        words[12] = x;
        words[13] = y;
        g.copy_now(g.ctrl, 0, g.ctrlR, 0, g.ctrlR.size);
    }

    uint32_t colour(const char* name) const { return mats[size_t(material(name)) * 12]; }

    // One frame of the render at ow x oh with zoom = scale / 16.
    void render(int ow, int oh, int scale, uint32_t flags) {
        upload();
        pc.ow = ow;
        pc.oh = oh;
        pc.scale = scale;
        in.zoom = float(scale) / 16.0f;
        in.flags = flags;
        in.lights = lights;
        g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(g, SetRole::render);
            record_render(sink, g, pc, in, frame);
        });
        picture = read(g.outPix, size_t(ow) * oh);
    }

    std::vector<uint32_t> read(GpuBuffer& b, size_t words) {
        g.copy_now(b, 0, g.readback, 0, words * 4);
        std::vector<uint32_t> out(words);
        std::memcpy(out.data(), readback, words * 4);
        return out;
    }
    uint32_t pixel(int x, int y) const { return picture[size_t(y) * size_t(pc.ow) + size_t(x)]; }

    // The HUD overlay as the host stages it: tile flags, then 32 x 32 tiles.
    void hud_tile(int tile, uint32_t colour_word, int rows) {
        std::vector<uint32_t> tile_words(1024, 0);
        std::fill(tile_words.begin(), tile_words.begin() + rows * 32, colour_word);
        const uint32_t flag = 1;
        g.upload(g.overlay, uint64_t(tile) * 4, &flag, 4);
        g.upload(g.overlay, 14400 + uint64_t(tile) * 4096, tile_words.data(), 4096);
    }

    Wak wak;
    MaterialTextures textures;
    std::vector<uint32_t> mat_render;
    void* readback = nullptr;
    std::vector<LightSource> lights;
    RenderInputs in;
    RenderFrame frame;
    std::vector<uint32_t> picture;
};

// The picture mapping the kernels use, written out independently: pixel
// centres through the centring crop at zoom scale / 16.
int expected_cell(int p, int out, int grid, int scale) {
    const double zoom = scale / 16.0, crop = (grid * zoom - out) / 2;
    return std::clamp(int(std::floor((p + 0.5 + crop) / zoom)), 0, grid - 1);
}

TEST(RenderKernels, PixelsShowTheCellsOfTheCentredWindowAtEveryScale) {
    RenderWorld w;
    // A pattern no two neighbouring cells share: rock and moss by a hash.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            w.cell(x, y) = ((x * 7 + y * 13 + (x ^ y)) % 3 == 0) ? w.material("rock") : w.material("moss");
    const uint32_t rock = rgb_of(w.colour("rock")), moss = rgb_of(w.colour("moss"));
    ASSERT_EQ(rock, 0x6a5a4eu);
    ASSERT_EQ(moss, 0x2f8a3cu);
    struct Case {
        int ow, oh, scale;
    };
    // Scale 1 (window = picture), integer zooms with crops, and the
    // 1280 x 720 window at its own scale of 48 sixteenths.
    for (const Case c :
         {Case{1024, 576, 16}, Case{512, 288, 32}, Case{640, 360, 48}, Case{1280, 720, 48}, Case{700, 400, 20}}) {
        SCOPED_TRACE(testing::Message() << c.ow << "x" << c.oh << " scale " << c.scale);
        w.render(c.ow, c.oh, c.scale, kFlat);
        int wrong = 0;
        for (int py = 0; py < c.oh; ++py)
            for (int px = 0; px < c.ow; ++px) {
                const int cx = expected_cell(px, c.ow, W, c.scale), cy = expected_cell(py, c.oh, H, c.scale);
                const uint32_t want = (w.cell(cx, cy) == uint32_t(w.material("rock"))) ? rock : moss;
                if (rgb_of(w.pixel(px, py)) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << px << "," << py << " cell " << cx << "," << cy;
                if ((w.pixel(px, py) >> 24) != 0xFFu && wrong++ < 3)
                    ADD_FAILURE() << "alpha of pixel " << px << "," << py;
            }
        EXPECT_EQ(wrong, 0);
    }
    // The window centre lands on the picture centre: cell (512, 288) at zoom 2
    // covers pixels 256..257 x 144..145 of a 512 x 288 picture.
    EXPECT_EQ(expected_cell(256, 512, W, 32), 512);
    EXPECT_EQ(expected_cell(144, 288, H, 32), 288);
}

TEST(RenderKernels, AirShowsTheSkyAndTexturesStayFixedToTheWorld) {
    RenderWorld w;
    w.fill(0, 300, W, 276, "stone");
    const uint32_t m = uint32_t(w.material("stone"));
    const uint32_t off = w.textures.index[4 * m], tw = w.textures.index[4 * m + 1], th = w.textures.index[4 * m + 2];
    ASSERT_GT(tw * th, 0u) << "the demo game's rock texture";
    const auto texel = [&](int wx, int wy) {
        const uint32_t t = w.textures.texels[off + uint32_t(wy % int(th)) * tw + uint32_t(wx % int(tw))];
        return (t >> 24) ? rgb_of(t) : rgb_of(w.colour("stone"));
    };
    for (const std::array<int, 2> view : {std::array<int, 2>{0, 0}, std::array<int, 2>{37, 11}}) {
        SCOPED_TRACE(testing::Message() << "view " << view[0] << "," << view[1]);
        w.pc.view_x = view[0];
        w.pc.view_y = view[1];
        w.render(W, H, 16, kFlat);
        int wrong = 0;
        for (int y = 300; y < H; y += 3)
            for (int x = 0; x < W; x += 5)
                if (rgb_of(w.pixel(x, y)) != texel(x + view[0], y + view[1]) && wrong++ < 3)
                    ADD_FAILURE() << "texel at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
    // Air is sky: blue above all, and a gradient from the zenith to the horizon.
    const uint32_t high = w.pixel(100, 5), low = w.pixel(100, 295);
    EXPECT_GT(channel(high, 0), channel(high, 16));
    EXPECT_GT(channel(low, 0), channel(low, 16));
    EXPECT_NE(rgb_of(high), rgb_of(low));
    EXPECT_EQ(w.pixel(100, 5), w.pixel(900, 5)) << "the gradient runs down, not across";
}

TEST(RenderKernels, WeatherAndLowHealthChangeThePicture) {
    RenderWorld w;
    w.fill(0, 300, W, 276, "rock");
    w.render(W, H, 16, kFlat);
    const std::vector<uint32_t> clear = w.picture;
    const auto at = [&](const std::vector<uint32_t>& pic, int x, int y) { return pic[size_t(y) * W + size_t(x)]; };

    w.in.weather[6] = 1.0f;  // storm alpha: a grey sky
    w.render(W, H, 16, kFlat);
    EXPECT_LT(channel(w.pixel(500, 20), 0), channel(at(clear, 500, 20), 0) - 40);
    EXPECT_EQ(w.pixel(500, 400), at(clear, 500, 400)) << "the ground keeps its colour";
    w.in.weather[6] = 0.0f;

    // The sky debug view: without a sky-exposure grid the sky counts as open
    // everywhere, which the view shows red, and the picture is as before once
    // it is off.
    w.render(W, H, 16, kFlat | kRenderFlagSkyDebug);
    EXPECT_GT(channel(w.pixel(500, 400), 16), channel(at(clear, 500, 400), 16) + 40);
    w.render(W, H, 16, kFlat);
    EXPECT_EQ(w.pixel(500, 400), at(clear, 500, 400));

    w.in.fog_amount = 1.0f;  // weather fog hazes the ground too
    w.render(W, H, 16, kFlat);
    EXPECT_GT(brightness(w.pixel(500, 400)), brightness(at(clear, 500, 400)) + 60);
    w.in.fog_amount = 0.0f;

    w.in.player = true;  // a player at no health: the edges pulse red, the centre does not
    w.in.entity_slots = 1;
    w.in.player_hp = 0.0f;
    w.render(W, H, 16, kFlat);
    EXPECT_GT(channel(w.pixel(2, 570), 16), channel(at(clear, 2, 570), 16) + 20);
    EXPECT_EQ(w.pixel(512, 400), at(clear, 512, 400));
    EXPECT_EQ(rgb_of(w.read(w.g.work60, size_t(W) * H)[size_t(570) * W + 2]), rgb_of(at(clear, 2, 570)))
        << "clips are taken without the pulse";
}

TEST(RenderKernels, FireGetsAPaletteColourAndItsNeighboursGlow) {
    RenderWorld w;
    w.fill(500, 280, 6, 6, "fire");
    w.render(W, H, 16, kFlat);
    const std::vector<uint32_t> flat = w.picture;
    const size_t n = w.table.size();
    std::set<uint32_t> row;  // fire colour index 0 of the fire palette
    for (size_t k = 0; k < 8; ++k) row.insert(rgb_of(w.mat_tables[9 * n + 1024 + k]));
    ASSERT_NE(*row.rbegin(), 0u) << "the demo game's fire palette";
    for (int y = 280; y < 286; ++y)
        for (int x = 500; x < 506; ++x) EXPECT_TRUE(row.count(rgb_of(w.pixel(x, y)))) << "fire cell " << x << "," << y;

    w.render(W, H, 16, kGlowOnly);
    const auto at = [&](const std::vector<uint32_t>& pic, int x, int y) { return pic[size_t(y) * W + size_t(x)]; };
    // Air a few cells from the flames is lit by them; air far away is not.
    EXPECT_GT(brightness(w.pixel(510, 282)), brightness(at(flat, 510, 282)) + 20);
    EXPECT_GT(brightness(w.pixel(503, 274)), brightness(at(flat, 503, 274)) + 20);
    EXPECT_EQ(w.pixel(100, 282), at(flat, 100, 282));
}

TEST(RenderKernels, LightsAndSkyLightTheCellsTheyReach) {
    RenderWorld w;
    w.fill(0, 0, W, H, "rock");
    w.lights = {LightSource{0, 600.5f, 400.5f, 40.0f, 1.0f, 0.8f, 0.6f}};
    w.in.entity_slots = 1;
    w.render(W, H, 16, 1 | kFlat);
    const int unlit = brightness(w.pixel(300, 400));

    EXPECT_GT(brightness(w.pixel(600, 400)), unlit * 4 + 30) << "under the light";
    EXPECT_GT(brightness(w.pixel(620, 400)), unlit + 10) << "inside its radius";
    EXPECT_EQ(w.pixel(650, 400), w.pixel(300, 400)) << "beyond its radius";
    EXPECT_GT(brightness(w.pixel(300, 0)), unlit * 4 + 30) << "sky light on the top row";
    EXPECT_LT(unlit, brightness(w.colour("rock")) / 4) << "deep rock lies in the dark";

    // The host's sky-exposure grid dims the sky light where it lies at the
    // view; a grid of another place says nothing about this window.
    const uint32_t open = w.pixel(300, 0);
    const uint32_t grid_word = 1104;
    w.g.upload(w.g.sky, 60 * 4, &grid_word, 4);
    std::vector<uint32_t> grid(200);
    const float quarter = 0.25f;
    for (size_t k = 2; k < grid.size(); ++k) std::memcpy(&grid[k], &quarter, 4);
    w.in.sky_grid = grid;
    w.in.sky_grid_word = grid_word;
    w.render(W, H, 16, 1 | kFlat);
    EXPECT_LT(brightness(w.pixel(300, 0)), brightness(open) / 2) << "a grid at the view";
    grid[0] = 40;  // block 40 across: far from the view's block 0
    w.render(W, H, 16, 1 | kFlat);
    EXPECT_EQ(w.pixel(300, 0), open) << "a grid from elsewhere";
}

// light_cells lights the tiles around a light, render pass 1 every other
// tile by the sky alone: a light that reaches one cell changes that pixel
// and no other, though the tiles around it are lit by the other path.
TEST(RenderKernels, ALightChangesOnlyTheCellsItReaches) {
    RenderWorld w;
    w.fill(0, 398, W, H - 398, "rock");  // the sky light fades over the light's tiles
    w.in.entity_slots = 1;
    for (const std::array<int32_t, 2> view : {std::array<int32_t, 2>{0, 0}, std::array<int32_t, 2>{37, 11}}) {
        SCOPED_TRACE(testing::Message() << "view " << view[0] << "," << view[1]);
        w.pc.view_x = view[0];
        w.pc.view_y = view[1];
        w.lights.clear();
        w.render(W, H, 16, 1 | 4 | 8);
        const std::vector<uint32_t> dark = w.picture;
        w.lights = {LightSource{0, 600.5f + float(view[0]), 400.5f + float(view[1]), 0.4f, 1.0f, 0.8f, 0.6f}};
        w.render(W, H, 16, 1 | 4 | 8);
        std::vector<size_t> changed;
        for (size_t i = 0; i < dark.size(); ++i)
            if (dark[i] != w.picture[i]) changed.push_back(i);
        EXPECT_EQ(changed, (std::vector<size_t>{size_t(400) * W + 600}));
    }
}

TEST(RenderKernels, HudOverlayCoversTheWorldWhereItsAlphaIsSet) {
    RenderWorld w;
    w.fill(0, 0, W, H, "rock");
    w.hud_tile(0, 0xFF112233u, 8);  // the top 8 rows of the top-left tile
    w.hud_tile(33, 0xFF445566u, 32);
    const uint32_t unflagged = 0;  // tile 33 holds pixels but is not drawn this frame
    w.g.upload(w.g.overlay, 33 * 4, &unflagged, 4);
    w.render(W, H, 16, kFlat);
    const uint32_t rock = rgb_of(w.colour("rock"));
    EXPECT_EQ(rgb_of(w.pixel(0, 0)), 0x112233u);
    EXPECT_EQ(rgb_of(w.pixel(31, 7)), 0x112233u);
    EXPECT_EQ(rgb_of(w.pixel(31, 8)), rock) << "alpha 0 in the tile";
    EXPECT_EQ(rgb_of(w.pixel(32, 0)), rock) << "the next tile";
    EXPECT_EQ(rgb_of(w.pixel(40, 40)), rock) << "a tile whose flag is clear";
    // The clip source keeps the world without the HUD.
    EXPECT_EQ(rgb_of(w.read(w.g.work60, 1)[0]), rock);
}

// The HUD's own path: a canvas staged into the mapped staging buffer, its
// regions recorded as the simulation records them, then the render.
TEST(OverlayUpload, StagedAndRecordedTileShowsOverTheWorld) {
    RenderWorld w;
    w.fill(0, 0, W, H, "rock");
    std::vector<uint32_t> storage(kOverlayWords, 0);
    OverlayCanvas canvas;
    canvas.pixels = storage.data();
    canvas.width = W;
    canvas.height = H;
    OverlayStaging staging;
    auto* stage = static_cast<uint8_t*>(w.mapped.overlayStagePtr);
    const auto frame = [&] {
        std::vector<OverlayCopy> copies;
        stage_overlay_tiles(canvas, staging, stage, copies);
        std::vector<VkBufferCopy> regions;
        for (const OverlayCopy& c : copies) regions.push_back({c.offset, c.offset, c.size});
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::render);
            sink.copy(w.g.overlayStage, w.g.overlay, regions);
        });
        w.render(W, H, 16, kFlat);
        return copies.size();
    };
    const uint32_t rock = rgb_of(w.colour("rock"));
    canvas.clear();
    canvas.fill_rect(3, 2, 4, 4, 0xFF112233u);
    EXPECT_EQ(frame(), 2u);
    EXPECT_EQ(rgb_of(w.pixel(4, 3)), 0x112233u);
    EXPECT_EQ(rgb_of(w.pixel(0, 0)), rock) << "alpha 0 in a flagged tile";
    EXPECT_EQ(rgb_of(w.pixel(40, 3)), rock) << "an unflagged tile";
    // The same picture again: the flags only, and the tile still shows.
    canvas.clear();
    canvas.fill_rect(3, 2, 4, 4, 0xFF112233u);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(rgb_of(w.pixel(4, 3)), 0x112233u);
    // Nothing drawn: the flag clears and the world shows again.
    canvas.clear();
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(rgb_of(w.pixel(4, 3)), rock);
}

TEST(RenderKernels, WideWindowsCaptureClipsAtHalfSize) {
    RenderWorld w;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) w.cell(x, y) = ((x / 3 + y / 2) % 2) ? w.material("rock") : w.material("moss");
    w.in.clip_recorder = true;
    w.in.tick_due = true;
    const int ow = 1664, oh = 936;
    w.render(ow, oh, 62, kFlat);
    ASSERT_TRUE(w.frame.clip.pending);
    ASSERT_EQ(w.frame.clip.width, uint32_t(ow / 2));
    const std::vector<uint32_t> full = w.read(w.g.work60, size_t(ow) * oh);
    const auto* half = static_cast<const uint32_t*>(w.mapped.clipPtr[w.frame.clip.index]);
    int wrong = 0;
    for (int y = 0; y < oh / 2; y += 7)
        for (int x = 0; x < ow / 2; x += 5)
            for (int s : {0, 8, 16}) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) sum += channel(full[size_t(2 * y + k / 2) * ow + size_t(2 * x + k % 2)], s);
                if (std::abs(channel(half[size_t(y) * (ow / 2) + size_t(x)], s) - sum / 4) > 1 && wrong++ < 3)
                    ADD_FAILURE() << "half pixel " << x << "," << y;
            }
    EXPECT_EQ(wrong, 0);
}

TEST(RenderKernels, FogOfWarHidesWhatThePlayerHasNotSeen) {
    RenderWorld w;
    w.fill(0, 0, W, H, "rock");
    const uint32_t rock = rgb_of(w.colour("rock"));
    constexpr uint32_t kFogDrawn = 8;  // no light, no glow, fog of war drawn
    w.in.player = true;
    w.in.tick_due = true;
    w.pc.view_x = -300;  // the fog map is kept in world blocks, negative ones too
    w.place_player(-50.0f, 100.0f);
    w.render(W, H, 16, kFogDrawn);
    EXPECT_EQ(rgb_of(w.pixel(250, 100)), rock) << "around the player";
    EXPECT_EQ(rgb_of(w.pixel(900, 500)), 0u) << "never seen";

    // Seen ground stays uncovered after the player walks on; new ground opens.
    w.place_player(600.0f, 450.0f);
    w.render(W, H, 16, kFogDrawn);
    EXPECT_EQ(rgb_of(w.pixel(250, 100)), rock);
    EXPECT_EQ(rgb_of(w.pixel(900, 450)), rock);
    EXPECT_EQ(rgb_of(w.pixel(600, 100)), 0u);

    // Without a tick the map holds still; with the fog bit set nothing is covered.
    w.in.tick_due = false;
    w.place_player(-250.0f, 500.0f);
    w.render(W, H, 16, kFogDrawn);
    EXPECT_EQ(rgb_of(w.pixel(50, 500)), 0u);
    w.render(W, H, 16, kFlat);
    EXPECT_EQ(rgb_of(w.pixel(600, 100)), rock);
}

// fog draws its map again only when what the map is drawn from moves: a map
// wiped behind its back stays wiped while the key holds (a view moved within
// its block included), and is drawn anew once the player, the view's block,
// a fog radius or a fog hole moves.
TEST(RenderKernels, FogMapIsDrawnAnewWhenThePlayerTheViewOrTheFogSourcesMove) {
    RenderWorld w;
    w.fill(0, 0, W, H, "rock");
    const uint32_t rock = rgb_of(w.colour("rock"));
    constexpr uint32_t kFogDrawn = 8;
    w.in.player = true;
    w.in.tick_due = true;
    const uint64_t n = w.table.size();
    const auto table_at = [&](uint64_t word, std::vector<float> values) {
        w.g.upload(w.g.matTables, word * 4, values.data(), values.size() * 4);
    };
    const auto sources = [&](bool radius, bool hole) {
        table_at(10 * n + 9735, {radius ? 1.0f : 0.0f, 800.0f, 150.0f, 60.0f});
        table_at(10 * n + 9350, {hole ? 1.0f : 0.0f, 800.0f, 450.0f, 2.0f, 1.0f, 0.0f, 0.0f});
    };
    struct Case {
        const char* what;
        float player_x = 300;
        int32_t view_x = 0;
        bool radius = false, hole = false;
        bool drawn = true;
        std::array<int, 2> uncovered{300, 300};  // a world cell the new map uncovers
    };
    const Case cases[] = {
        {"nothing moves", 300, 0, false, false, false},
        {"the view moves within its block", 300, 5, false, false, false},
        {"the player moves", 301},
        {"the view moves to the next block", 300, 16},
        {"a fog radius appears", 300, 0, true, false, true, {800, 150}},
        {"a fog hole appears", 300, 0, false, true, true, {800, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.pc.view_x = 0;
        sources(false, false);
        for (const float x : {299.0f, 300.0f}) {  // the first differs from every key before it
            w.place_player(x, 300.0f);
            w.render(W, H, 16, kFogDrawn);
        }
        ASSERT_EQ(rgb_of(w.pixel(300, 300)), rock) << "around the player";
        w.g.zero_now(w.g.work50, 0, 96 * 64 * 2 * 4);  // the map, not its key
        w.render(W, H, 16, kFogDrawn);
        ASSERT_EQ(rgb_of(w.pixel(300, 300)), 0u) << "the wiped map is kept";

        w.pc.view_x = c.view_x;
        w.place_player(c.player_x, 300.0f);
        sources(c.radius, c.hole);
        w.render(W, H, 16, kFogDrawn);
        const int x = c.uncovered[0] - c.view_x, y = c.uncovered[1];
        EXPECT_EQ(rgb_of(w.pixel(x, y)), c.drawn ? rock : 0u) << (c.drawn ? "drawn anew" : "kept");
    }
}

// The demo game's sky atlas in a sky buffer sized for it, as start-up makes it.
void load_sky_atlas(RenderWorld& w) {
    const std::vector<uint32_t> words = sky_buffer_words(load_sky_textures(w.wak));
    ASSERT_GT(words.size(), 1104u + 200u) << "the demo game's sky pictures";
    w.g.destroy_buffer(w.g.sky);
    w.g.make_buffer(w.g.sky, words.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                    VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    w.g.upload_whole(w.g.sky, words.data(), words.size() * 4);
    write_buffer_table_sets(w.g);
}

TEST(RenderKernels, SkyAtlasPicturesFollowTheDayAndTheWeather) {
    RenderWorld w;
    constexpr int kGround = 560;
    w.fill(0, kGround, W, H - kGround, "rock");
    load_sky_atlas(w);
    const std::array<float, 12> calm = {0, 0, 0, 0, 0, 100, 0, 0, 1, 50, 0, 0};  // the weather's start values
    const auto sky_brightness = [&](const std::vector<uint32_t>& pic) {
        double sum = 0;
        for (int y = 0; y < kGround; y += 4)
            for (int x = 0; x < W; x += 4) sum += brightness(pic[size_t(y) * W + size_t(x)]);
        return sum / ((kGround / 4) * (W / 4));
    };
    const auto render_at = [&](double time_of_day, const std::array<float, 12>& weather) {
        w.in.time_of_day = time_of_day;
        w.in.weather = weather;
        w.render(W, H, 16, kFlat);
        return w.picture;
    };

    // Noon (fraction 0) against midnight of a later day (fraction 0.5).
    const std::vector<uint32_t> noon = render_at(0.0, calm), midnight = render_at(3.5, calm);
    EXPECT_GT(sky_brightness(noon), 2 * sky_brightness(midnight));
    EXPECT_GT(channel(noon[size_t(5) * W + 100], 0), channel(noon[size_t(5) * W + 100], 16)) << "a blue noon sky";
    EXPECT_EQ(noon[size_t(570) * W + 300], midnight[size_t(570) * W + 300]) << "the ground keeps its colour";

    struct Case {
        const char* what;
        double time_of_day;
        size_t weather;
        float value;
    };
    const Case cases[] = {
        {"clouds drift", 0.0, 0, 37.0f},
        {"storm clouds", 0.0, 6, 1.0f},
        {"near mountains lower", 0.0, 3, 30.0f},
        {"gradient over the background", 0.0, 7, 1.0f},
        {"sunset line off at dusk", 0.25, 8, 0.0f},
        {"horizon higher", 0.0, 9, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> before = render_at(c.time_of_day, calm);
        std::array<float, 12> changed = calm;
        changed[c.weather] = c.value;
        const std::vector<uint32_t> after = render_at(c.time_of_day, changed);
        int sky_changes = 0, ground_changes = 0;
        for (size_t i = 0; i < before.size(); ++i)
            (int(i / W) < kGround ? sky_changes : ground_changes) += before[i] != after[i];
        EXPECT_GT(sky_changes, 1000);
        EXPECT_EQ(ground_changes, 0);
    }
}

// Render pass 1 keeps the sky it drew behind each cell while nothing the sky
// depends on moves. A frame after a change, and one where rock gave way to air
// under an unchanged sky, must show what a window that never drew a sky shows.
TEST(RenderKernels, SkyLayerIsDrawnAnewWhenTheViewTheDayOrTheWeatherMoves) {
    struct Frame {
        const char* what;
        int32_t view_x = 0;
        double time_of_day = 0;
        float cloud_drift = 0;
        bool rock_in_the_sky = true;
    };
    const Frame first{"first"};
    const Frame changes[] = {{"the view moves", 7},
                             {"the day moves on", 0, 0.3},
                             {"the clouds drift", 0, 0, 37},
                             {"rock gives way to air", 0, 0, 0, false}};
    const auto draw = [](RenderWorld& w, const Frame& f) {
        w.fill(0, 0, W, H, "air");
        w.fill(0, 400, W, H - 400, "rock");
        if (f.rock_in_the_sky) w.fill(300, 150, 200, 60, "rock");
        w.pc.view_x = f.view_x;
        w.in.time_of_day = f.time_of_day;
        w.in.weather = {f.cloud_drift, 0, 0, 0, 0, 100, 0, 0, 1, 50, 0, 0};
        w.render(1280, 720, 48, 1 | 4);
        return w.picture;
    };
    for (const Frame& change : changes) {
        SCOPED_TRACE(change.what);
        std::vector<uint32_t> never_drawn;
        {
            RenderWorld w;
            load_sky_atlas(w);
            never_drawn = draw(w, change);
        }
        RenderWorld w;
        load_sky_atlas(w);
        const std::vector<uint32_t> before = draw(w, first);
        const std::vector<uint32_t> after = draw(w, change);
        size_t moved = 0, wrong = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            moved += before[i] != after[i];
            wrong += after[i] != never_drawn[i];
        }
        EXPECT_GT(moved, 1000u) << "the change shows";
        EXPECT_EQ(wrong, 0u) << "pixels that differ from a window drawn for the first time";
    }
}

// Not a check: one picture of a small scene for a reviewer's eye, in the
// build's test-output folder.
TEST(RenderKernels, WritesAScenePictureForReview) {
    RenderWorld w;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int ground = 330 + int(20 * std::sin(x * 0.02));
            if (y > ground)
                w.cell(x, y) =
                    w.material(((x - 512) * (x - 512) / 4 + (y - 350) * (y - 350) < 1600) ? "rock" : "stone") |
                    (uint32_t((x * 31 + y * 17) % 40) << 16);
        }
    w.fill(480, 336, 60, 20, "air");
    w.fill(505, 350, 14, 6, "fire");
    w.fill(440, 300, 5, 5, "moss");
    w.lights = {LightSource{0, 488.0f, 344.0f, 24.0f, 0.4f, 0.6f, 1.0f}};
    w.in.entity_slots = 1;
    w.render(1280, 720, 48, 1 | 4);
    std::vector<uint8_t> rgb;
    rgb.reserve(w.picture.size() * 3);
    for (uint32_t p : w.picture) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    const auto dir = std::filesystem::current_path() / "test-output" / "render_kernels";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(write_png_rgb((dir / "scene.png").string(), rgb.data(), 1280, 720));
}

}  // namespace
}  // namespace kr
