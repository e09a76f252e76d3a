#pragma once
// The message lines at the top centre of the screen: short texts that other
// subsystems post (free-camera speed, teleports, reports, dumps) and that fade
// out with age, oldest first.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

struct ScreenMessage {
    std::string text;
    int32_t age = 0;  // ticks since it was posted
};

using ScreenMessages = std::vector<ScreenMessage>;

// The line of a message with a title and a description: either alone when the other is empty, else
// "title: description".
std::string screen_message_text(const std::string& title, const std::string& description);

// Appends a new line of age 0.
void post_screen_message(ScreenMessages& messages, std::string text);

// One tick later: every line grows one older, then the oldest go while one is
// older than 280 ticks or while five or more are listed.
void age_screen_messages(ScreenMessages& messages);

}  // namespace kr
