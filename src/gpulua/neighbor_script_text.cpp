/*
 * Rebuilds a script as a short canonical text that the neighbor lowering can handle. The file is
 * cut into cleaned lines, the needed ones are found by prefix, and they are joined with fixed
 * lines that read and write the velocity. One path selects the slow-bullets shape and every other
 * path is treated as gravity. Lines that are not looked up are dropped without a message, while a
 * missing or repeated one throws.
 */
#include "gpulua/neighbor_lowering.h"

#include <stdexcept>

namespace kr {

namespace {

constexpr const char* kSlowBulletsPath = "data/scripts/projectiles/effect_slow_bullets.lua";

// Declares comp, vel_x and vel_y, the names that the picked lines and kVelocityWrite rely on, so
// it has to come before them.
constexpr const char* kVelocityRead =
    "local comp=EntityGetFirstComponent(GetUpdatedEntityID(), 'VelocityComponent')\n"
    "local vel_x,vel_y=ComponentGetValueVector2(comp,'mVelocity')\n";
constexpr const char* kVelocityWrite = "ComponentSetValueVector2(comp,'mVelocity',vel_x,vel_y)\n";

std::string slow_bullets_text(const std::vector<std::string>& lines, const std::string& path) {
    std::string text = kVelocityRead;
    text += unique_line_with_prefix(lines, path, "vel_x = vel_x *") + "\n";
    text += unique_line_with_prefix(lines, path, "vel_y = vel_y *") + "\n";
    text += kVelocityWrite;
    return text;
}

// The gravity shape; lines are looked up in text order, so the first missing
// one is the one reported. Handle 1 stands for the field's source.
std::string gravity_text(const std::vector<std::string>& lines, const std::string& path) {
    const auto line = [&](const char* prefix) { return unique_line_with_prefix(lines, path, prefix); };
    // The extra parentheses cut the inner call to one value; without them it would pass on an open
    // number of results, which the lowering refuses.
    std::string text =
        "local px,py=EntityGetTransform((GetUpdatedEntityID()))\n"
        "local x,y=EntityGetTransform(1)\n";
    text += line("local distance =") + "\n";
    text += line("local distance_full =") + "\n";
    const std::string& guard = line("if ( distance < distance_full *");
    const size_t joint = guard.find(" and ");
    if (guard.size() < 5 || joint == std::string::npos) throw std::runtime_error("neighbor diamond guard missing");
    // Keeps only the first condition: "if ( a ) and ( b ) then" becomes "if ( a ) then".
    text += guard.substr(0, joint) + " then\n";
    // The trailing "local " joins the next line, so direction becomes a local. As a global it
    // would need a store instruction that the lowering does not support.
    text += line("distance = math.sqrt") + "\nlocal ";
    text += line("direction =") + "\n";
    text += line("if ( distance < distance_full )") + "\n";
    text += line("local gravity_percent =") + "\n";
    text += line("local gravity_coeff =") + "\n";
    text += kVelocityRead;
    text += line("local offset_x =") + "\n";
    text += line("local offset_y =") + "\n";
    text += line("vel_x = vel_x +") + "\n";
    text += line("vel_y = vel_y +") + "\n";
    // Both ifs close at the very end, so their failing branches jump to the final return, the only
    // target a guard may have.
    text += std::string(kVelocityWrite) + "end\nend\n";
    return text;
}

}  // namespace

std::vector<std::string> lowering_source_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\r\n\n  b" this yields "a" and "b". The last line needs no line feed: its end is the
    // text size, and the next start lies beyond it.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line;
        for (const char c : text.substr(start, end - start))
            if (c != '\r') line += c;
        // Indentation has to go because prefixes are compared at column 0; trailing blanks stay.
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) lines.push_back(line.substr(first));
        start = end + 1;
    }
    return lines;
}

// The result points into lines, so the vector has to outlive it.
const std::string& unique_line_with_prefix(const std::vector<std::string>& lines, const std::string& path,
                                           const std::string& prefix) {
    const std::string* found = nullptr;
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        if (found != nullptr) {
            // A second match is reported like a missing line, since there is no way to tell which
            // one is meant.
            found = nullptr;
            break;
        }
        found = &line;
    }
    if (found == nullptr) throw std::runtime_error(path + ": neighbor lowering shape changed: " + prefix);
    return *found;
}

std::string canonical_script_text(const std::string& path, std::string_view text) {
    const std::vector<std::string> lines = lowering_source_lines(text);
    return path == kSlowBulletsPath ? slow_bullets_text(lines, path) : gravity_text(lines, path);
}

}  // namespace kr
