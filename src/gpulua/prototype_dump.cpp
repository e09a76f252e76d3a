#include "gpulua/prototype_dump.h"

#include <bit>
#include <stdexcept>

namespace kr {

namespace {

constexpr uint32_t kDumpVersion = 2;
constexpr uint32_t kKnownDumpFlags = kDumpFlagBigEndian | kDumpFlagStrip | kDumpFlagFfi | kDumpFlagTwoSlotFrames;
constexpr uint32_t kPrototypeVararg = 0x02;

// Collectable and table-key constant tags of the dump format.
enum : uint32_t { kKgcChild = 0, kKgcTable = 1, kKgcI64 = 2, kKgcU64 = 3, kKgcComplex = 4, kKgcString = 5 };
enum : uint32_t { kKtabNil = 0, kKtabFalse = 1, kKtabTrue = 2, kKtabInt = 3, kKtabNum = 4, kKtabString = 5 };

[[noreturn]] void malformed() { throw std::runtime_error(kLuaGpuAbiMismatch); }

// A bounds-checked cursor over a part of the stream.
class Cursor {
public:
    Cursor(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

    bool at_end() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }

    uint32_t byte() {
        if (p_ == end_) malformed();
        return *p_++;
    }

    const unsigned char* take(size_t size) {
        if (size > left()) malformed();
        const unsigned char* start = p_;
        p_ += size;
        return start;
    }

    uint32_t uleb128() {
        uint32_t value = byte();
        if (value < 0x80) return value;
        value &= 0x7f;
        for (int shift = 7;; shift += 7) {
            const uint32_t next = byte();
            if (shift > 28 || (shift == 28 && (next & 0x70) != 0)) malformed();
            value |= (next & 0x7f) << shift;
            if (next < 0x80) return value;
        }
    }

    // 33-bit form of the numeric constants: bit 0 of the first byte is a flag.
    uint32_t uleb128_33(bool& flag) {
        const uint32_t first = byte();
        flag = (first & 1) != 0;
        uint32_t value = first >> 1;
        if (value < 0x40) return value;
        value &= 0x3f;
        for (int shift = 6;; shift += 7) {
            const uint32_t next = byte();
            // The fifth byte carries bits 27 to 31; the writer folds the top
            // bits into it and the reader drops what lies beyond 32 bits.
            if (shift > 27) malformed();
            value |= (next & 0x7f) << shift;
            if (next < 0x80) return value;
        }
    }

    // A cursor over the next `size` bytes, which this one skips.
    Cursor sub(size_t size) {
        const unsigned char* start = take(size);
        return Cursor(start, start + size);
    }

    uint32_t word_le(size_t width) {
        const unsigned char* bytes = take(width);
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
        return value;
    }

private:
    const unsigned char* p_;
    const unsigned char* end_;
};

void skip_table_key(Cursor& in) {
    const uint32_t tag = in.uleb128();
    if (tag >= kKtabString) {
        in.take(tag - kKtabString);
    } else if (tag == kKtabInt) {
        in.uleb128();
    } else if (tag == kKtabNum) {
        in.uleb128();
        in.uleb128();
    }
}

GcConstant read_gc_constant(Cursor& in, uint32_t& children) {
    GcConstant constant;
    const uint32_t tag = in.uleb128();
    if (tag >= kKgcString) {
        constant.kind = GcConstant::Kind::string;
        const size_t size = tag - kKgcString;
        const unsigned char* bytes = in.take(size);
        constant.bytes.assign(reinterpret_cast<const char*>(bytes), size);
        return constant;
    }
    switch (tag) {
    case kKgcChild:
        constant.kind = GcConstant::Kind::child;
        ++children;
        break;
    case kKgcTable: {
        constant.kind = GcConstant::Kind::table;
        const uint32_t array_size = in.uleb128();
        const uint32_t hash_size = in.uleb128();
        // Each key costs at least one byte: a count beyond the bytes left is malformed.
        if (array_size > in.left() || hash_size > in.left() / 2) malformed();
        for (uint32_t i = 0; i < array_size; ++i) skip_table_key(in);
        for (uint32_t i = 0; i < 2 * hash_size; ++i) skip_table_key(in);
        break;
    }
    case kKgcI64:
    case kKgcU64:
        constant.kind = tag == kKgcI64 ? GcConstant::Kind::int64 : GcConstant::Kind::uint64;
        in.uleb128();
        in.uleb128();
        break;
    default:  // complex
        constant.kind = GcConstant::Kind::complex;
        for (int i = 0; i < 4; ++i) in.uleb128();
        break;
    }
    return constant;
}

double read_number_constant(Cursor& in) {
    bool is_double = false;
    const uint32_t low = in.uleb128_33(is_double);
    if (!is_double) return static_cast<double>(static_cast<int32_t>(low));
    const uint64_t high = in.uleb128();
    return std::bit_cast<double>(high << 32 | low);
}

// One prototype; `children` counts its child constants.
PrototypeInfo read_prototype(Cursor& in, bool stripped, uint32_t& children) {
    PrototypeInfo info;
    info.flags = in.byte();
    info.param_count = in.byte();
    info.frame_size = in.byte();
    info.upvalue_count = in.byte();
    info.gc_constant_count = in.uleb128();
    info.number_constant_count = in.uleb128();
    const uint32_t dumped_instructions = in.uleb128();
    uint32_t debug_size = 0;
    if (!stripped) {
        debug_size = in.uleb128();
        if (debug_size != 0) {
            info.first_line = in.uleb128();
            info.line_count = in.uleb128();
        }
    }
    // Counts are checked against the bytes left before anything is reserved.
    if (dumped_instructions > in.left() / 4 || info.gc_constant_count > in.left() ||
        info.number_constant_count > in.left() || debug_size > in.left())
        malformed();

    info.instruction_count = dumped_instructions + 1;
    info.instructions.reserve(info.instruction_count);
    const uint32_t header_op = (info.flags & kPrototypeVararg) != 0 ? 92 : 89;  // FUNCV, FUNCF
    info.instructions.push_back(header_op | info.frame_size << 8);
    for (uint32_t i = 0; i < dumped_instructions; ++i) info.instructions.push_back(in.word_le(4));
    in.take(2 * size_t{info.upvalue_count});

    info.gc_constants.resize(info.gc_constant_count);
    for (uint32_t i = info.gc_constant_count; i-- > 0;) info.gc_constants[i] = read_gc_constant(in, children);
    info.numbers.reserve(info.number_constant_count);
    for (uint32_t i = 0; i < info.number_constant_count; ++i) info.numbers.push_back(read_number_constant(in));

    if (debug_size != 0) {
        // The line map leads the debug block; upvalue and variable names follow.
        Cursor debug = in.sub(debug_size);
        const size_t width = info.line_count < 256 ? 1 : info.line_count < 65536 ? 2 : 4;
        if (dumped_instructions > debug.left() / width) malformed();
        info.line_map.reserve(dumped_instructions);
        for (uint32_t i = 0; i < dumped_instructions; ++i) info.line_map.push_back(debug.word_le(width));
    }
    if (!in.at_end()) malformed();
    return info;
}

}  // namespace

PrototypeInfo read_prototype_dump(std::string_view dump) {
    const auto* begin = reinterpret_cast<const unsigned char*>(dump.data());
    Cursor in(begin, begin + dump.size());
    if (dump.size() < 5 || in.byte() != 0x1b || in.byte() != 'L' || in.byte() != 'J') malformed();
    if (in.byte() != kDumpVersion) malformed();
    const uint32_t flags = in.uleb128();
    if ((flags & ~kKnownDumpFlags) != 0 || (flags & kDumpFlagBigEndian) != 0 || (flags & kDumpFlagTwoSlotFrames) == 0)
        malformed();
    const bool stripped = (flags & kDumpFlagStrip) != 0;
    if (!stripped) in.take(in.uleb128());  // chunk name

    // Children precede their parents; each parent takes its children off the
    // list of prototypes read so far, so a sound stream ends with one left,
    // the main function, which is also the last one read.
    PrototypeInfo main;
    uint32_t unclaimed = 0;
    for (;;) {
        const uint32_t size = in.uleb128();
        if (size == 0) break;
        Cursor body = in.sub(size);
        uint32_t children = 0;
        main = read_prototype(body, stripped, children);
        if (children > unclaimed) malformed();
        unclaimed = unclaimed - children + 1;
    }
    if (unclaimed != 1 || !in.at_end()) malformed();
    return main;
}

}  // namespace kr
