#include "platform/quit_signal.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace kr {

namespace {

volatile sig_atomic_t g_quit_signal = 0;

void on_quit_signal(int) {
    if (g_quit_signal == 0) {
        g_quit_signal = 1;
        return;
    }
    // The first request went unanswered (a hung main thread): end at once.
    static const char kLine[] = "fatal: stopped by a second signal\n";
    ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)written;
    _exit(1);
}

}  // namespace

void install_quit_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigset_t quit_signals;
    sigemptyset(&quit_signals);
    for (int sig : {SIGTERM, SIGINT}) {
        sigaction(sig, &sa, nullptr);
        sigaddset(&quit_signals, sig);
    }
    // A parent that started us with them blocked would leave a stop request
    // waiting for good; one already pending arrives here, at the handler.
    sigprocmask(SIG_UNBLOCK, &quit_signals, nullptr);
}

bool quit_signal_received() { return g_quit_signal != 0; }

}  // namespace kr
