#pragma once
// Stack walking and symbol lookup for the crash report, usable from a signal
// handler: no allocation after prepare_stack_trace() has run once.
#include <cstdint>

namespace kr {

// Loads what the unwinder needs, so that a later walk inside a signal handler
// does not allocate. Called when the crash report is installed.
void prepare_stack_trace();

// Fills pcs with the return addresses of the calling thread, innermost first;
// returns how many were written.
int walk_stack(void** pcs, int max);

struct FrameSymbol {
    const char* name = nullptr;  // null when the address has no known symbol
    uint64_t displacement = 0;
};

FrameSymbol symbol_at(void* pc);

}  // namespace kr
