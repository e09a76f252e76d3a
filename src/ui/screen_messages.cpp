/*
 * Builds message lines and keeps their list short by dropping from the front.
 */
#include "ui/screen_messages.h"

namespace kr {

std::string screen_message_text(const std::string& title, const std::string& description) {
    if (description.empty()) return title;
    if (title.empty()) return description;
    return title + ": " + description;
}

void post_screen_message(ScreenMessages& messages, std::string text) { messages.push_back({std::move(text), 0}); }

void age_screen_messages(ScreenMessages& messages) {
    for (ScreenMessage& m : messages) ++m.age;
    // The list is oldest first, so the stale lines form a prefix; seven fresh lines give drop = 3
    // and leave four.
    size_t drop = 0;
    while (drop < messages.size() && (messages[drop].age > 280 || messages.size() - drop >= 5)) ++drop;
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace kr
