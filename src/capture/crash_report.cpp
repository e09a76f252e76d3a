/*
 * Prints a fault's code, address and call stack to standard error, then lets the process die of
 * the same signal. install_crash_report_filter registers handler for the signals in kSignals, and
 * handler passes each on to crash_report_filter. Report lines are built in a fixed buffer on the
 * stack and sent with write, because a crashed process may have a broken heap.
 */
#include "capture/crash_report.h"

#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/stack_trace.h"

namespace kr {

namespace {

constexpr int kMaxFrames = 40;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A stack overflow leaves no room for a handler on the normal stack, so the handlers are given
// this one.
alignas(16) char g_alt_stack[64 * 1024];

// A line assembled without allocation and written with one write(2).
struct Line {
    char buf[512];
    size_t n = 0;
    void text(const char* s) {
        while (*s && n < sizeof buf) buf[n++] = *s++;
    }
    void hex(uint64_t v, int min_digits) {
        char tmp[16];
        // Digits come out lowest first and are copied back reversed: 0x2a with 4 digits gives
        // 002a. tmp holds 16, so min_digits must not be larger.
        int k = 0;
        do {
            tmp[k++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v && k < 16);
        while (k < min_digits) tmp[k++] = '0';
        while (k > 0 && n < sizeof buf) buf[n++] = tmp[--k];
    }
    void dec(uint64_t v) {
        char tmp[20];
        int k = 0;
        do {
            tmp[k++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (k > 0 && n < sizeof buf) buf[n++] = tmp[--k];
    }
    void flush() {
        size_t off = 0;
        // write may take only part of the bytes, so the loop sends the rest until all are out or a
        // call fails.
        while (off < n) {
            ssize_t w = write(STDERR_FILENO, buf + off, n - off);
            if (w <= 0) break;
            off += size_t(w);
        }
        n = 0;
    }
};

// The exception codes the report has always printed for each kind of fault.
uint32_t exception_code(int sig, const siginfo_t* info) {
    switch (sig) {
    case SIGSEGV: return 0xc0000005u;  // access violation
    case SIGBUS: return 0x80000002u;   // misaligned data
    case SIGILL: return 0xc000001du;   // illegal instruction
    case SIGFPE:
        if (info && info->si_code == FPE_INTDIV) return 0xc0000094u;
        if (info && info->si_code == FPE_INTOVF) return 0xc0000095u;
        return 0xc0000090u;       // floating-point invalid operation
    default: return 0x40000015u;  // fatal application exit (abort)
    }
}

void* faulting_pc(const void* context) {
    if (!context) return nullptr;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
}

void handler(int sig, siginfo_t* info, void* context) { crash_report_filter(sig, info, context); }

}  // namespace

void crash_report_filter(int sig, siginfo_t* info, void* context) {
    std::fflush(stdout);
    void* pc = faulting_pc(context);

    Line line;
    line.text("crash: exception 0x");
    line.hex(exception_code(sig, info), 8);
    line.text(" at 0x");
    line.hex(reinterpret_cast<uintptr_t>(pc), 1);
    line.text("\n");
    line.flush();

    // The walk starts inside this handler; the report begins at the faulting
    // instruction when the unwinder found it.
    void* pcs[kMaxFrames + 16];
    // The 16 extra entries make up for the handler's own frames skipped below, so that 40 can
    // still be printed.
    int count = walk_stack(pcs, kMaxFrames + 16);
    // Stays 0 when the faulting address is not in the walk; the report then shows the walk from
    // its start.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (pcs[i] == pc) {
            first = i;
            break;
        }
    }
    for (int i = first, frame = 0; i < count && frame < kMaxFrames && pcs[i]; ++i, ++frame) {
        FrameSymbol s = symbol_at(pcs[i]);
        line.text("  #");
        line.dec(uint64_t(frame));
        line.text(" ");
        line.text(s.name ? s.name : "?");
        line.text("+0x");
        line.hex(s.name ? s.displacement : 0, 1);
        line.text(" :0\n");
        line.flush();
    }

    // End as the fault would have ended the process without the report.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // when the handler returns.
    raise(sig);
}

void install_crash_report_filter() {
    prepare_stack_trace();
    stack_t ss{};
    ss.ss_sp = g_alt_stack;
    ss.ss_size = sizeof g_alt_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    // SA_ONSTACK selects the stack set above, which holds for the calling thread only.
    // SA_RESETHAND restores the default action on entry, so the same signal raised again does not
    // start a second report.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace kr
