#pragma once
#include <string>

#include "core/startup/run_options.h"

namespace kr {

// Everything after the option parser: start-up in its fixed order, the frame
// loop and shutdown. Returns the exit code of a normal end.
int run_engine(const std::string& wak_path, const RunOptions& options);

}  // namespace kr
