#pragma once
// The stand-in's bank files: plain text of our own.
//
//     kerva-standin-bank 1
//     # comment
//     event event:/ui/click 0.25            (path, seconds it plays, or "loop")
//     parameter size 0 100 10 small big     (name, minimum, maximum, default, labels...)
//
// A parameter line belongs to the event line above it.

#include <optional>
#include <string>
#include <vector>

namespace kr::standin {

struct ParameterDef {
    std::string name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float default_value = 0.0f;
    std::vector<std::string> labels;
};

struct EventDef {
    std::string path;
    double seconds = 0.0;  // negative: plays until stopped
    std::vector<ParameterDef> parameters;
};

struct BankDef {
    std::string file_name;
    std::vector<EventDef> events;
};

// The bank in a file; nothing when the file cannot be read or is not a bank of this form.
std::optional<BankDef> read_bank_file(const std::string& path);

}  // namespace kr::standin
