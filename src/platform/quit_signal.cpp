#include "platform/quit_signal.h"

#include <signal.h>

#include <initializer_list>

namespace kr {

namespace {

volatile sig_atomic_t g_quit_signal = 0;

void on_quit_signal(int) { g_quit_signal = 1; }

}  // namespace

void install_quit_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT}) sigaction(sig, &sa, nullptr);
}

bool quit_signal_received() { return g_quit_signal != 0; }

}  // namespace kr
