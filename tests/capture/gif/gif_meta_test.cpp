/*
 * Checks the metadata put into finished GIFs, from the hash and HMAC functions through number and
 * string formatting to the signed extension in a real file. write_small_gif makes a two-frame
 * file, embed_gif_metadata inserts the JSON behind the header, and extension_text joins the
 * sub-blocks back into text that the tests cut at fixed distances from its end. A shell script run
 * as its own process confirms the signatures. The last two tests set the key switch inside child
 * processes, which leaves the parent's switches as they were.
 */
#include "capture/gif_meta.h"
#include "capture/capture_switches.h"
#include "capture/gif_writer.h"
#include "capture/hmac_sha256.h"
#include "capture/sha256.h"
#include "capture/signing_key.h"

#include "gif_test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

using gif_test::read_file;
using gif_test::write_file;

// Exactly 48 characters (9 + 10 + 26 + 3) from letters, digits, '-' and '_', the form
// valid_signing_key accepts; with one character fewer the signing tests would fail.
const std::string kTestKey = "test-key_0123456789abcdefghijklmnopqrstuvwxyzABC";

std::string sha256_hex(const std::string& s) {
    kr::Sha256 h;
    h.update(s.data(), s.size());
    const auto d = h.finish();
    return kr::hex_lower(d.data(), d.size());
}

// A small finished GIF, with or without the global table.
std::filesystem::path write_small_gif(const std::filesystem::path& dir, const std::string& name, bool global,
                                      uint8_t shade = 0) {
    kr::GifPalette palette;
    palette.count = 2;
    // Bytes 3 to 5 are red, green and blue of entry 1, which makes that entry white.
    palette.colours[3] = palette.colours[4] = palette.colours[5] = 255;
    // The map has one slot for each colour cut to 5 bits a channel, 32 * 32 * 32 = 32768, and here
    // they all name entry 0.
    palette.map.assign(32768, 0);
    std::vector<uint8_t> rgb(16 * 8 * 3, shade);
    kr::GifWriter writer;
    const auto path = dir / name;
    // The palette goes either to open as the global table or to both frames as a local one. The
    // choice moves the place of the extension: offset 781 with a global table, 13 without.
    EXPECT_TRUE(writer.open(path.string(), 16, 8, global ? &palette : nullptr));
    writer.write_frame(rgb.data(), 2, global ? nullptr : &palette, 0);
    writer.write_frame(rgb.data(), 2, global ? nullptr : &palette, 0);
    EXPECT_GT(writer.finish(), 0u);
    return path;
}

kr::GifMeta example_meta() {
    kr::GifMeta m;
    m.frames = 2;
    m.width = 320;
    m.height = 180;
    m.duration_ms = 40;
    m.created = "2024-01-02T03:04:05Z";
    return m;
}

// The signed JSON text of the KRPUMETA extension at `at`.
std::string extension_text(const std::vector<uint8_t>& gif, size_t at) {
    std::string text;
    // The 14 bytes skipped are two introducer bytes, the length byte 11 and the 11-character
    // identifier. From there p stands on a length byte, and a length of zero ends the text. A text
    // of 300 bytes has a block of 255 at 14 and one of 45 at 14 + 256 = 270.
    for (size_t p = at + 14; p < gif.size() && gif[p] != 0; p += gif[p] + 1)
        text.append(gif.begin() + long(p + 1), gif.begin() + long(p + 1 + gif[p]));
    return text;
}

}  // namespace

TEST(GifMeta, Sha256KnownDigests) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // These 56 bytes leave no room in one 64-byte block for the end mark and the 8-byte length (56
    // + 1 + 8 = 65), so the padding spills into a second block.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Fed in uneven pieces across block boundaries.
    kr::Sha256 h;
    const std::string million(1000000, 'a');
    // 997 is no multiple of 64, so the pieces start at changing places within a block. 1003 full
    // pieces cover 999991 bytes, and std::min cuts the last one to 9.
    for (size_t at = 0; at < million.size(); at += 997)
        h.update(million.data() + at, std::min<size_t>(997, million.size() - at));
    const auto d = h.finish();
    EXPECT_EQ(kr::hex_lower(d.data(), d.size()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The first two bytes show that a leading zero digit is kept: 0x0f must give "0f" and not "f".
    const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(kr::hex_lower(bytes, 4), "000fa5ff");
}

TEST(GifMeta, HmacRfc4231Vectors) {
    struct Case {
        std::string key, data, mac;
    };
    std::string key4;
    // Key bytes 1 to 25 are built in a loop because they are mostly control characters.
    for (int i = 1; i <= 25; ++i) key4 += char(i);
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        const std::string mac = kr::hmac_sha256_hex(c.key, c.data);
        EXPECT_EQ(mac.size(), 64u);
        // The truncation case lists just the first 32 of the 64 digits, so the comparison covers
        // as many digits as the case gives.
        EXPECT_EQ(mac.substr(0, c.mac.size()), c.mac) << c.data;
    }
}

TEST(GifMeta, DefaultsGiveExactJsonLine) {
    // Keys stand in alphabetical order with no spaces. The signature covers this text byte for
    // byte, so a change of order or spacing changes the signature of the same values.
    EXPECT_EQ(example_meta().to_json(),
              "{\"active_wand\":-1,\"build\":\"dev\",\"created\":\"2024-01-02T03:04:05Z\",\"duration_ms\":40,"
              "\"frames\":2,\"generator\":\"kerva_gpu\",\"height\":180,\"mode\":\"world\",\"seed\":0,\"v\":1,"
              "\"wands\":[],\"width\":320}");
}

TEST(GifMeta, WandJson) {
    kr::GifMeta m = example_meta();
    kr::GifWandMeta w;
    w.slot = 1;
    w.name = "Tab\there \"q\" \x01 \xC3\xA4";
    w.shuffle = true;
    w.spells_per_cast = 2;
    w.cast_delay = 9;
    w.recharge_time = 30;
    w.capacity = 3;
    w.mana_max = 250.0;
    w.mana_charge_speed = 12.5;
    w.spread_degrees = -0.0000001;
    w.speed_multiplier = 1.0;
    w.always_cast = {"BURST_2"};
    w.deck = {"", "SPARK_BOLT", ""};
    m.wands = {w};
    m.active_wand = 1;
    const kr::GifMeta copy = m;
    // The change comes after the copy was taken. The JSON of the copy must still show the old deck
    // entry, so a copied GifMeta may not share its wands with the source.
    m.wands[0].deck[1] = "changed";
    const std::string json = copy.to_json();
    EXPECT_NE(json.find("\"wands\":[{\"always_cast\":[\"BURST_2\"],\"capacity\":3,\"cast_delay\":9,"
                        "\"deck\":[\"\",\"SPARK_BOLT\",\"\"],\"mana_charge_speed\":12.5,\"mana_max\":250,"
                        "\"name\":\"Tab\\there \\\"q\\\" \\u0001 ??\",\"recharge_time\":30,\"shuffle\":true,"
                        "\"slot\":1,\"speed_multiplier\":1,\"spells_per_cast\":2,\"spread_degrees\":0.0}],"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"active_wand\":1,"), std::string::npos);
}

TEST(GifMeta, NumberFormatting) {
    // Whole numbers below 1e15 in size print without a point; from 1e15 on they get ".0". Other
    // values are rounded to six decimals and lose trailing zeros but keep one digit. So -0.0 is
    // whole and gives "0", while -0.0000001 is not whole, rounds to zero and gives "0.0" without
    // the sign. JSON has no NaN or infinity, hence null.
    const std::pair<double, const char*> cases[] = {
        {-3, "-3"},
        {250.0, "250"},
        {0.5, "0.5"},
        {2.25, "2.25"},
        {1.0 / 3.0, "0.333333"},
        {1e15, "1000000000000000.0"},
        {-1e15, "-1000000000000000.0"},
        {999999999999999.0, "999999999999999"},
        {-0.0000001, "0.0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {-12.5, "-12.5"},
        {double(int64_t(1) << 53) + 2, "9007199254740994.0"},
        {std::nan(""), "null"},
        {INFINITY, "null"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(kr::json_number(x), text) << x;
}

TEST(GifMeta, StringFormatting) {
    // Bytes above 0x7f turn into one '?' each, so the result is plain ASCII; 0x7f itself passes
    // unchanged. The zero byte needs the explicit length, since a bare literal would give an empty
    // string.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"\xC3\xA4x\xFF", "\"??x?\""},
        {"~\x7f", "\"~\x7f\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(kr::json_string(in), out);
    EXPECT_EQ(kr::json_string_array({}), "[]");
    EXPECT_EQ(kr::json_string_array({"a", "", "b"}), "[\"a\",\"\",\"b\"]");
}

TEST(GifMeta, ExtensionSubBlocks) {
    for (size_t n : {1u, 254u, 255u, 256u, 510u, 511u}) {
        const auto ext = kr::gif_meta_extension(std::string(n, 'x'));
        // The size is a 14-byte head, the n text bytes, one length byte for each started block of
        // 255, and the final zero. For n = 256 that is 14 + 256 + 2 + 1 = 273.
        ASSERT_EQ(ext.size(), 14 + n + (n + 254) / 255 + 1) << n;
        EXPECT_EQ(std::string(ext.begin() + 3, ext.begin() + 14), "KRPUMETA1.0");
        EXPECT_EQ(ext[14], n >= 255 ? 255 : n);
        EXPECT_EQ(ext.back(), 0);
    }
    // A text of exactly 255 bytes fills one block and must not be followed by an extra empty one,
    // as a zero length already ends the list.
    const auto one = kr::gif_meta_extension(std::string(255, 'x'));
    EXPECT_EQ(one.size(), 14u + 1 + 255 + 1);
    const auto two = kr::gif_meta_extension(std::string(256, 'x'));
    EXPECT_EQ(two[14], 255);
    // The second length byte follows the first one and its 255 data bytes, at 14 + 256 = 270. It
    // covers a single byte, so the end mark stands at 272.
    EXPECT_EQ(two[14 + 256], 1);
    EXPECT_EQ(two[14 + 256 + 2], 0);
    EXPECT_EQ(two.size(), 14u + 256 + 2 + 1);
}

TEST(GifMeta, ShellToolsReproduceSignature) {
    const auto dir = gif_test::scratch_dir("shell");
    for (bool global : {true, false}) {
        const auto path = write_small_gif(dir, global ? "g.gif" : "l.gif", global);
        const auto before = read_file(path);
        kr::GifMeta meta = example_meta();
        meta.wands.push_back({});
        meta.wands[0].name = std::string(300, 'n');  // more than one sub-block
        ASSERT_TRUE(kr::embed_gif_metadata(path.string(), meta, kTestKey));
        const auto after = read_file(path);
        // A GIF starts with a 6-byte signature and a 7-byte screen descriptor, 13 bytes in all.
        // The global table adds 256 * 3 = 768 and gives 781, a full table even though the palette
        // has two colours.
        const size_t at = global ? 781 : 13;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(at), after.begin()));
        EXPECT_EQ(std::string(after.begin() + long(at) + 3, after.begin() + long(at) + 11), "KRPUMETA");
        const std::string text = extension_text(after, at);
        // The signature is the last member of the text: 8 characters of key and opening quote, 64
        // hex digits, then a quote and a brace. That makes 74 from the end for the member and 66
        // for its digits.
        EXPECT_EQ(text.substr(text.size() - 74, 8), ",\"sig\":\"");

        int status = 0;
        const std::string out = gif_test::run("sh '" KR_TEST_SOURCE_DIR "/tests/capture/gif/verify_signature.sh' '" +
                                                  path.string() + "' '" + kTestKey + "' 2>&1",
                                              &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.substr(0, 3), "ok ") << out;
        EXPECT_NE(out.find(text.substr(text.size() - 66, 64)), std::string::npos) << out;
        // Decoding both frames again shows that the inserted block left the rest of the stream
        // readable.
        EXPECT_EQ(gif_test::decode_gif(path).frames.size(), 2u);
    }
}

TEST(GifMeta, SignatureCoversFileBytesAndCreatedTime) {
    const auto dir = gif_test::scratch_dir("differ");
    // Offset 13 in here holds because the file is written without a global table.
    auto sig_of = [&](const std::string& name, uint8_t shade, const std::string& created) {
        const auto path = write_small_gif(dir, name, false, shade);
        kr::GifMeta meta = example_meta();
        meta.created = created;
        EXPECT_TRUE(kr::embed_gif_metadata(path.string(), meta, kTestKey));
        const std::string text = extension_text(read_file(path), 13);
        return text.substr(text.size() - 66, 64);
    };
    const std::string a = sig_of("a.gif", 0, "2024-01-02T03:04:05Z");
    EXPECT_NE(a, sig_of("b.gif", 200, "2024-01-02T03:04:05Z"));
    EXPECT_NE(a, sig_of("c.gif", 0, "2024-01-02T03:04:06Z"));
    // The file name differs and the signature does not, so the name is no part of what is signed,
    // and signing the same content twice gives the same result.
    EXPECT_EQ(a, sig_of("d.gif", 0, "2024-01-02T03:04:05Z"));
}

TEST(GifMeta, WithoutKeyTextIsUnsignedAndCreatedIsFilled) {
    const auto dir = gif_test::scratch_dir("unsigned");
    const auto path = write_small_gif(dir, "u.gif", true);
    kr::GifMeta meta = example_meta();
    meta.created.clear();
    // std::nullopt asks for an unsigned text. Leaving the argument out is something else: then the
    // process-wide key is used, as in ProcessKeyFromSwitchSignsByDefault.
    ASSERT_TRUE(kr::embed_gif_metadata(path.string(), meta, std::nullopt));
    const std::string text = extension_text(read_file(path), 781);
    EXPECT_EQ(text.find("sig"), std::string::npos);
    const size_t c = text.find("\"created\":\"");
    ASSERT_NE(c, std::string::npos);
    // The searched text is 11 characters long and the time behind it 20, as in
    // 2024-01-02T03:04:05Z, with '-' at 4, 'T' at 10 and 'Z' at 19.
    const std::string created = text.substr(c + 11, 20);
    EXPECT_EQ(created.size(), 20u);
    EXPECT_EQ(created[4], '-');
    EXPECT_EQ(created[10], 'T');
    EXPECT_EQ(created[19], 'Z');
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
}

TEST(GifMeta, BadFilesAreRefusedAndLeftUnchanged) {
    const auto dir = gif_test::scratch_dir("bad");
    // In 0xF7 the top bit announces a global table and the low three bits, 7, give its size as 2^8
    // = 256 entries. The 768 bytes of that table are absent here, so the file must be refused.
    std::vector<uint8_t> thirteen = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0xF7, 0, 0};
    std::vector<uint8_t> twelve(thirteen.begin(), thirteen.end() - 1);
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"empty.gif", {}}, {"twelve.gif", twelve}, {"thirteen_global.gif", thirteen}};
    for (const auto& [name, bytes] : files) {
        write_file(dir / name, bytes);
        EXPECT_FALSE(kr::embed_gif_metadata((dir / name).string(), example_meta(), kTestKey)) << name;
        EXPECT_EQ(read_file(dir / name), bytes) << name;
    }
    EXPECT_FALSE(kr::embed_gif_metadata((dir / "missing.gif").string(), example_meta(), kTestKey));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.gif"));
    // Thirteen bytes without a global table: the extension goes at the end.
    thirteen[10] = 0x70;
    write_file(dir / "thirteen.gif", thirteen);
    EXPECT_TRUE(kr::embed_gif_metadata((dir / "thirteen.gif").string(), example_meta(), std::nullopt));
}

TEST(GifMeta, FailedRewriteKeepsUnsignedFile) {
    const auto dir = gif_test::scratch_dir("rewrite");
    const auto path = write_small_gif(dir, "r.gif", false);
    const auto before = read_file(path);
    std::filesystem::create_directory(path.string() + ".new");  // the rewrite cannot be created
    EXPECT_FALSE(kr::embed_gif_metadata(path.string(), example_meta(), kTestKey));
    // A failed rewrite must leave the finished GIF byte for byte as it was, so the recording
    // survives without metadata.
    EXPECT_EQ(read_file(path), before);
}

TEST(GifMeta, SigningKeySetting) {
    const auto dir = gif_test::scratch_dir("key");
    const auto file = dir / "save" / "gif_signing_key.txt";
    std::string problem;
    EXPECT_FALSE(kr::read_signing_key(nullptr, file, problem));
    EXPECT_NE(problem.find("no signing key"), std::string::npos);

    // The "save" folder does not exist yet, so storing the key has to create it.
    ASSERT_TRUE(kr::store_signing_key(file, kTestKey));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(kr::read_signing_key(nullptr, file, problem), kTestKey);
    // An empty switch counts as not set, and the key file is used.
    EXPECT_EQ(kr::read_signing_key("", file, problem), kTestKey);

    const std::string other = std::string(47, 'Z') + "_";
    EXPECT_EQ(kr::read_signing_key(other.c_str(), file, problem), other);  // the switch wins

    // Cleared so that the text searched below can come from this call alone.
    problem.clear();
    // The file still holds a valid key at this point. A malformed switch is an error and does not
    // fall back to that file.
    EXPECT_FALSE(kr::read_signing_key("short", file, problem));
    EXPECT_NE(problem.find("KR_GIFKEY"), std::string::npos);
    EXPECT_EQ(problem.find("short"), std::string::npos);  // never the key itself

    // One key is a character too short, one too long, and two have the right length with a
    // character outside the allowed set.
    const std::string bad_keys[] = {std::string(47, 'a'), std::string(49, 'a'), std::string(47, 'a') + "!",
                                    std::string(47, 'a') + " "};
    for (const auto& bad : bad_keys) {
        EXPECT_FALSE(kr::valid_signing_key(bad));
        EXPECT_FALSE(kr::store_signing_key(file, bad));
        // store_signing_key has just refused this key, so it is written directly to show that
        // reading checks the file too.
        write_file(file, std::vector<uint8_t>(bad.begin(), bad.end()));
        EXPECT_FALSE(kr::read_signing_key(nullptr, file, problem)) << bad;
    }
    write_file(file, std::vector<uint8_t>(kTestKey.begin(), kTestKey.end()));  // no line break
    EXPECT_EQ(kr::read_signing_key(nullptr, file, problem), kTestKey);
    const std::string crlf = kTestKey + "\r\n";
    write_file(file, std::vector<uint8_t>(crlf.begin(), crlf.end()));
    EXPECT_EQ(kr::read_signing_key(nullptr, file, problem), kTestKey);
}

// The process-wide key is looked up once, so each case runs in a child process.
namespace {

// Runs in the child process, which shares its parent's scratch folder.
std::string stdout_of_key_lookup(const std::string& key) {
    const auto out = gif_test::scratch_dir("key_lookup") / "stdout.txt";
    // Pending text goes to the old output first; otherwise it would land in the file and be taken
    // for part of the message.
    std::fflush(stdout);
    if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
    // The child process ends after the lookup: the switch need not be put back.
    kr::capture_switches().gif_key = key;
    const bool signed_first = kr::gif_signing_key().has_value();
    // The second lookup shows that the answer stays the same and that a message is not printed
    // again.
    const bool signed_second = kr::gif_signing_key().has_value();
    // The message may still sit in the stdio buffer, and read_file would then miss it.
    std::fflush(stdout);
    const auto bytes = read_file(out);
    return std::string(signed_first ? "signed " : "unsigned ") + (signed_second ? "signed " : "unsigned ") +
           std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(GifMeta, ProcessKeyFromSwitchSignsByDefault) {
    gif_test::scratch_dir("key_lookup");  // made here, so that the child does not make one of its own
    // The body leaves through std::_Exit, which skips static destructors and atexit handlers, so
    // no cleanup inherited from the parent runs in the child. Different exit codes tell which step
    // failed.
    EXPECT_EXIT(
        {
            const std::string out = stdout_of_key_lookup(kTestKey);
            if (out != "signed signed ") std::_Exit(1);
            const auto dir = gif_test::scratch_dir("default_key");
            const auto path = write_small_gif(dir, "k.gif", true);
            if (!kr::embed_gif_metadata(path.string(), example_meta())) std::_Exit(2);
            int status = 0;
            gif_test::run("sh '" KR_TEST_SOURCE_DIR "/tests/capture/gif/verify_signature.sh' '" + path.string() +
                              "' '" + kTestKey + "' >/dev/null 2>&1",
                          &status);
            std::_Exit(status == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GifMeta, InvalidProcessKeyIsReportedOnceWithoutTheKey) {
    gif_test::scratch_dir("key_lookup");  // made here, so that the child does not make one of its own
    // The whole output is compared, so a second copy of the message or any trace of the key would
    // fail the test.
    EXPECT_EXIT(
        {
            const std::string out = stdout_of_key_lookup("not-a-valid-key");
            const std::string line =
                "gif metadata: the signing key in KR_GIFKEY is not 48 characters of letters, digits, '-' and '_'; "
                "GIFs are exported unsigned\n";
            std::_Exit(out == "unsigned unsigned " + line ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
