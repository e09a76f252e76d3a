#pragma once
// The one text form of numbers in component fields, and reading it back.
#include <string>

namespace kr {

// Whole numbers below 1e15 as plain digits ("0" for -0.0), "inf"/"-inf",
// "nan(ind)", "nan" or "nan(snan)" with a "-" for a set sign bit, and the
// "%.9g" form for everything else.
std::string number_to_text(double x);

// True when the whole text is a number. Leading blanks, a "+" sign and
// hexadecimal text are accepted through strtod; out then holds strtod's value
// even when the result is false. The empty text leaves out untouched.
bool text_to_number(const std::string& text, double& out);

}  // namespace kr
