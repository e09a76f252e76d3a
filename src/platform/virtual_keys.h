#pragma once
// Key codes as the engine knows them: the Windows virtual-key numbers. The
// window layer maps the platform's keys onto them. The game's scripts name
// keys by their USB HID keyboard usage ids instead (the game keys); the key
// map below joins the two.
#include <array>

namespace kr::vk {

constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Pause = 0x13;
constexpr int Capital = 0x14;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;
constexpr int Next = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr int Numpad0 = 0x60;
constexpr int Multiply = 0x6A;
constexpr int Add = 0x6B;
constexpr int Subtract = 0x6D;
constexpr int Decimal = 0x6E;
constexpr int Divide = 0x6F;
constexpr int F1 = 0x70;  // F1..F12 follow one after the other
constexpr int F2 = 0x71;
constexpr int F3 = 0x72;
constexpr int F4 = 0x73;
constexpr int F5 = 0x74;
constexpr int F6 = 0x75;
constexpr int F7 = 0x76;
constexpr int F8 = 0x77;
constexpr int F9 = 0x78;
constexpr int F10 = 0x79;
constexpr int F11 = 0x7A;
constexpr int F12 = 0x7B;
constexpr int LShift = 0xA0;
constexpr int RShift = 0xA1;
constexpr int LControl = 0xA2;
constexpr int RControl = 0xA3;
constexpr int LMenu = 0xA4;  // left Alt
constexpr int RMenu = 0xA5;  // right Alt
constexpr int OemSemicolon = 0xBA;
constexpr int OemPlus = 0xBB;
constexpr int OemComma = 0xBC;
constexpr int OemMinus = 0xBD;
constexpr int OemPeriod = 0xBE;
constexpr int OemSlash = 0xBF;
constexpr int OemTilde = 0xC0;
constexpr int OemOpenBracket = 0xDB;
constexpr int OemBackslash = 0xDC;
constexpr int OemCloseBracket = 0xDD;
constexpr int OemQuote = 0xDE;

}  // namespace kr::vk

namespace kr {

struct GameKeyPair {
    int game_key = 0;  // USB HID keyboard usage id
    int virtual_key = 0;
};

inline constexpr int kKeyMapSize = 81;

namespace detail {

constexpr std::array<GameKeyPair, kKeyMapSize> make_key_map() {
    std::array<GameKeyPair, kKeyMapSize> map{};
    int n = 0;
    const auto run = [&](int game_key, int virtual_key, int count) {
        for (int i = 0; i < count; ++i) map[n++] = {game_key + i, virtual_key + i};
    };
    run(4, 'A', 26);
    run(30, '1', 9);
    run(39, '0', 1);
    run(58, vk::F1, 12);
    run(89, vk::Numpad0 + 1, 9);
    run(98, vk::Numpad0, 1);
    for (const GameKeyPair p : {GameKeyPair{40, vk::Return},
                                {41, vk::Escape},
                                {42, vk::Back},
                                {43, vk::Tab},
                                {44, vk::Space},
                                {45, vk::OemMinus},
                                {46, vk::OemPlus},
                                {79, vk::Right},
                                {80, vk::Left},
                                {81, vk::Down},
                                {82, vk::Up},
                                {73, vk::Insert},
                                {74, vk::Home},
                                {75, vk::Prior},
                                {76, vk::Delete},
                                {77, vk::End},
                                {78, vk::Next},
                                {224, vk::LControl},
                                {225, vk::LShift},
                                {226, vk::LMenu},
                                {228, vk::RControl},
                                {229, vk::RShift},
                                {230, vk::RMenu}})
        map[n++] = p;
    return map;
}

}  // namespace detail

// The game keys that the engine reads, each with its virtual key.
inline constexpr std::array<GameKeyPair, kKeyMapSize> kKeyMap = detail::make_key_map();

// 0 when the game key is not mapped.
constexpr int virtual_key_of_game_key(int game_key) {
    for (const GameKeyPair& p : kKeyMap)
        if (p.game_key == game_key) return p.virtual_key;
    return 0;
}

// 0 when the virtual key is not mapped.
constexpr int game_key_of_virtual_key(int virtual_key) {
    for (const GameKeyPair& p : kKeyMap)
        if (p.virtual_key == virtual_key) return p.game_key;
    return 0;
}

static_assert(kKeyMap.back().game_key == 230, "the key map is filled to its end");

}  // namespace kr
