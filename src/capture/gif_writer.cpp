#include "capture/gif_writer.h"

#include <algorithm>
#include <cstring>

namespace kr {
namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

// Packs codes least significant bit first into GIF data sub-blocks.
class CodePacker {
public:
    explicit CodePacker(std::vector<uint8_t>& out) : out_(out) { start_block(); }

    void put(int code, int width) {
        bits_ |= uint32_t(code) << held_;
        held_ += width;
        while (held_ >= 8) {
            put_byte(uint8_t(bits_));
            bits_ >>= 8;
            held_ -= 8;
        }
    }

    void close() {
        if (held_ > 0) put_byte(uint8_t(bits_));
        out_[block_start_] = uint8_t(out_.size() - block_start_ - 1);
        out_.push_back(0);
    }

private:
    void start_block() {
        block_start_ = out_.size();
        out_.push_back(0);
    }
    // A new block is started only for a byte that does not fit, so none is empty.
    void put_byte(uint8_t b) {
        if (out_.size() - block_start_ == 256) {
            out_[block_start_] = 255;
            start_block();
        }
        out_.push_back(b);
    }

    std::vector<uint8_t>& out_;
    size_t block_start_ = 0;
    uint32_t bits_ = 0;
    int held_ = 0;
};

// The string table: (prefix code, next byte) -> code, open addressing. A
// generation stamp per slot empties the table without touching its memory.
class LzwTable {
public:
    static constexpr uint32_t kSlots = 8192;

    LzwTable() : keys_(kSlots), codes_(kSlots), stamps_(kSlots, 0) {}

    void clear() { ++generation_; }

    // The code of `key`, or -1; `slot` is where the key would be entered.
    int find(uint32_t key, uint32_t& slot) const {
        slot = (key * 2654435761u) >> 19;
        while (stamps_[slot] == generation_) {
            if (keys_[slot] == key) return codes_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        return -1;
    }

    void enter(uint32_t slot, uint32_t key, int code) {
        keys_[slot] = key;
        codes_[slot] = uint16_t(code);
        stamps_[slot] = generation_;
    }

private:
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> codes_;
    std::vector<uint32_t> stamps_;
    uint32_t generation_ = 1;
};

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void put_u16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

void put_colour_table(std::vector<uint8_t>& out, const GifPalette& palette) {
    const int count = std::clamp(palette.count, 0, 256);
    out.insert(out.end(), palette.colours.begin(), palette.colours.begin() + count * 3);
    out.insert(out.end(), size_t(256 - count) * 3, uint8_t(0));
}

int nearest_index(const GifPalette& palette, int r, int g, int b) {
    const int count = std::clamp(palette.count, 0, 256);
    int best = 0;
    int best_distance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int dr = r - palette.colours[3 * i];
        const int dg = g - palette.colours[3 * i + 1];
        const int db = b - palette.colours[3 * i + 2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

void lzw_encode(const uint8_t* indices, size_t count, std::vector<uint8_t>& out) {
    out.push_back(8);
    CodePacker packer(out);
    LzwTable table;
    int width = 9;
    int next_code = kFirstFreeCode;
    packer.put(kClearCode, width);
    if (count > 0) {
        int prefix = indices[0];
        for (size_t i = 1; i < count; ++i) {
            const uint8_t byte = indices[i];
            const uint32_t key = uint32_t(byte) + uint32_t(prefix) * 256;
            uint32_t slot;
            const int code = table.find(key, slot);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            packer.put(prefix, width);
            if (next_code == kMaxCodes) {
                packer.put(kClearCode, width);
                table.clear();
                next_code = kFirstFreeCode;
                width = 9;
            } else {
                table.enter(slot, key, next_code++);
                if (next_code > (1 << width) && width < kMaxWidth) ++width;
            }
            prefix = byte;
        }
        packer.put(prefix, width);
    }
    packer.put(kEndCode, width);
    packer.close();
}

GifWriter::~GifWriter() {
    if (file) std::fclose(file);
}

void GifWriter::write_bytes(const std::vector<uint8_t>& bytes) {
    bytes_written += bytes.size();
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) write_failed = true;
}

bool GifWriter::open(const std::string& path, int32_t w, int32_t h, const GifPalette* global) {
    width = w;
    height = h;
    global_palette = global;
    bytes_written = 0;
    file = std::fopen(path.c_str(), "wb");
    if (!file) return false;

    std::vector<uint8_t> head;
    head.reserve(13 + 768 + 19);
    const char signature[] = "GIF89a";
    head.insert(head.end(), signature, signature + 6);
    put_u16(head, width);
    put_u16(head, height);
    head.push_back(global ? 0xF7 : 0x70);
    head.push_back(0);  // background colour index
    head.push_back(0);  // pixel aspect ratio
    if (global) put_colour_table(head, *global);
    const uint8_t looping[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                               'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    head.insert(head.end(), looping, looping + sizeof looping);
    write_bytes(head);
    return true;
}

void GifWriter::write_frame(const uint8_t* rgb, int delay, const GifPalette* local, int dither) {
    if (!file || (!local && !global_palette)) return;
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    indices_.resize(pixels);

    if (!local && global_palette->map.size() == 32768) {
        const std::vector<uint8_t>& map = global_palette->map;
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = rgb + 3 * i;
            indices_[i] = map[(p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3)];
        }
    } else {
        // A palette search per occupied 6-bit cell; the first pixel of a cell decides it.
        const GifPalette& palette = local ? *local : *global_palette;
        const int strength = local ? dither : 0;
        cell_cache_.assign(64 * 64 * 64, -1);
        size_t i = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, ++i) {
                const uint8_t* p = rgb + 3 * i;
                const int offset = strength == 0 ? 0 : (2 * kBayer[y & 3][x & 3] - 15) * strength / 32;
                const int r = std::clamp(p[0] + offset, 0, 255);
                const int g = std::clamp(p[1] + offset, 0, 255);
                const int b = std::clamp(p[2] + offset, 0, 255);
                int16_t& cell = cell_cache_[(r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2)];
                if (cell < 0) cell = int16_t(nearest_index(palette, r, g, b));
                indices_[i] = uint8_t(cell);
            }
        }
    }

    frame_bytes_.clear();
    const int d = std::clamp(delay, 0, 65535);
    const uint8_t control[] = {0x21, 0xF9, 0x04, 0x00, uint8_t(d & 0xFF), uint8_t(d >> 8), 0x00, 0x00};
    frame_bytes_.insert(frame_bytes_.end(), control, control + sizeof control);
    frame_bytes_.push_back(0x2C);
    put_u16(frame_bytes_, 0);
    put_u16(frame_bytes_, 0);
    put_u16(frame_bytes_, width);
    put_u16(frame_bytes_, height);
    frame_bytes_.push_back(local ? 0x87 : 0x00);
    if (local) put_colour_table(frame_bytes_, *local);
    lzw_encode(indices_.data(), indices_.size(), frame_bytes_);
    write_bytes(frame_bytes_);
}

uint64_t GifWriter::finish() {
    if (!file) return 0;
    write_bytes({0x3B});
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return closed && !write_failed ? bytes_written : 0;
}

}  // namespace kr
