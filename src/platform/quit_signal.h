#pragma once
// SIGTERM and SIGINT become a quit request that start-up and the frame loop
// read, so that a run asked to stop ends through its normal shutdown.
namespace kr {

// Installs the handlers and unblocks the two signals; the window layer keeps
// them (it installs its own only over the default action). A second signal
// while the first is unanswered ends the process at once with exit code 1.
void install_quit_signal_handlers();

// True once SIGTERM or SIGINT has arrived.
bool quit_signal_received();

}  // namespace kr
