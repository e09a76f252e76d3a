#pragma once
#include <csignal>

namespace kr {

// Installs the crash report for the faults nothing handles (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), on a stack of its own so that a stack overflow is
// reported too. The first thing main does.
void install_crash_report_filter();

// The report: "crash: exception 0x%08lx at %p" with the platform-neutral
// exception code and the faulting instruction, then up to 40 frames
// "  #%d %s+0x%llx %s:%lu" on standard error. The process then ends with the
// signal's usual status.
void crash_report_filter(int sig, siginfo_t* info, void* context);

}  // namespace kr
