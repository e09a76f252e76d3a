#include "platform/stack_trace.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace kr {

void prepare_stack_trace() {
    void* pcs[4];
    backtrace(pcs, 4);
}

int walk_stack(void** pcs, int max) { return backtrace(pcs, max); }

FrameSymbol symbol_at(void* pc) {
    FrameSymbol s;
    Dl_info info{};
    if (dladdr(pc, &info) != 0 && info.dli_sname && info.dli_saddr) {
        s.name = info.dli_sname;
        s.displacement = uint64_t(reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(info.dli_saddr));
    }
    return s;
}

}  // namespace kr
