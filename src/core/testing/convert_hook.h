#pragma once
// KR_CONVERT, the test hook right after the worms: "tick:from:to" turns every
// cell of one material in the world into another at that tick.
#include <optional>
#include <string>

namespace kr {

class IEntityWorld;
class MaterialTable;

struct ConvertSwitch {
    int tick = 0;
    std::string from, to;  // material names
};

// "%d:%63[^:]:%63s"; none unless all three are there.
std::optional<ConvertSwitch> parse_convert_switch(const std::string& text);

// At its tick, with both materials known, the world converts every cell of the first into the second; an
// unknown name converts nothing and is reported on standard error.
void run_convert_switch(const ConvertSwitch& s, int tick, IEntityWorld& world, const MaterialTable& materials);

}  // namespace kr
