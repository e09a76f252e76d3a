// kerva_castprobe: finds the game's data, parses the run options and runs the engine.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "capture/crash_report.h"
#include "core/loop/engine.h"
#include "core/startup/core_switches.h"
#include "core/startup/game_location.h"
#include "core/startup/run_options.h"
#include "core/startup/startup_steps.h"
#include "platform/message_box.h"
#include "platform/quit_signal.h"

namespace {

// The rebuilt argument list lives for the whole run; later steps keep
// pointers into it.
std::vector<std::string> g_arguments;
std::vector<const char*> g_argument_pointers;

const char kNotFoundText[] =
    "Kerva's data.wak was not found.\n"
    "Start kerva_castprobe.exe with the path of data.wak (Kerva/data/data.wak) as its argument.";

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that a stop asked for while the program's symbols load
    // ends the run through its normal shutdown.
    kr::install_quit_signal_handlers();
    kr::install_crash_report_filter();
    kr::read_switches();
    if (kr::core_switches().unbuffered) std::setvbuf(stdout, nullptr, _IONBF, 0);

    const std::vector<std::string> args(argv, argv + argc);
    const std::string wak_path = kr::locate_data_wak(args);
    if (wak_path.empty()) {
        // An automated run must never wait for someone to close a box.
        std::vector<std::string> probe = kr::rebuild_arguments(args, "");
        std::vector<const char*> probe_ptrs;
        for (const std::string& s : probe) probe_ptrs.push_back(s.c_str());
        const bool automated = kr::parse_options(int(probe_ptrs.size()), probe_ptrs.data()).automated();
        kr::show_error_message("kerva_castprobe", kNotFoundText, automated);
        return 2;
    }
    std::printf("data.wak: %s%c", wak_path.c_str(), '\n');

    g_arguments = kr::rebuild_arguments(args, wak_path);
    for (const std::string& s : g_arguments) g_argument_pointers.push_back(s.c_str());

    try {
        const kr::RunOptions options = kr::parse_options(int(g_argument_pointers.size()), g_argument_pointers.data());
        kr::set_automated_run(options.automated());
        return kr::run_engine(wak_path, options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "fatal: %s\n", e.what());
        return 1;
    }
}
