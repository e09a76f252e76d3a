#include "platform/stack_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kr {

namespace {

// The program's own functions, read from its symbol table once when the crash
// report is installed, with their names already demangled: a lookup inside a
// signal handler is then a binary search over memory that never changes.
struct FunctionSymbol {
    uintptr_t start = 0;
    uintptr_t size = 0;
    size_t name = 0;  // offset into g_names
};
std::vector<FunctionSymbol> g_functions;
std::string g_names;

uintptr_t main_program_bias() {
    uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<uintptr_t*>(out) = info->dlpi_addr;
            return 1;  // the first object is the program itself
        },
        &bias);
    return bias;
}

void load_program_symbols() {
    // One read of the whole file: a program with debug information runs to
    // tens of megabytes, too many to take a character at a time at start-up.
    std::ifstream in("/proc/self/exe", std::ios::binary | std::ios::ate);
    const std::streamoff length = in.tellg();
    if (length <= 0) return;
    std::vector<char> elf(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(elf.data(), length)) return;
    if (elf.size() < sizeof(Elf64_Ehdr) || std::memcmp(elf.data(), ELFMAG, SELFMAG) != 0) return;
    Elf64_Ehdr eh;
    std::memcpy(&eh, elf.data(), sizeof eh);
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr)) return;
    if (eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > elf.size()) return;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), elf.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    const uintptr_t bias = main_program_bias();
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strtab = sections[sh.sh_link];
        if (sh.sh_offset + sh.sh_size > elf.size() || strtab.sh_offset + strtab.sh_size > elf.size()) continue;
        for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, elf.data() + sh.sh_offset + off, sizeof sym);
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strtab.sh_size) continue;
            const char* raw = elf.data() + strtab.sh_offset + sym.st_name;
            if (!std::memchr(raw, 0, strtab.sh_size - sym.st_name)) continue;
            int status = 0;
            char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
            FunctionSymbol f{bias + sym.st_value, sym.st_size ? sym.st_size : 1, g_names.size()};
            g_names.append(status == 0 && demangled ? demangled : raw);
            g_names.push_back('\0');
            std::free(demangled);
            g_functions.push_back(f);
        }
    }
    std::sort(g_functions.begin(), g_functions.end(),
              [](const FunctionSymbol& a, const FunctionSymbol& b) { return a.start < b.start; });
}

}  // namespace

void prepare_stack_trace() {
    void* pcs[4];
    backtrace(pcs, 4);  // loads the unwinder now rather than inside a handler
    if (g_functions.empty()) load_program_symbols();
}

int walk_stack(void** pcs, int max) { return backtrace(pcs, max); }

FrameSymbol symbol_at(void* pc) {
    FrameSymbol s;
    const uintptr_t addr = reinterpret_cast<uintptr_t>(pc);
    auto it = std::upper_bound(g_functions.begin(), g_functions.end(), addr,
                               [](uintptr_t a, const FunctionSymbol& f) { return a < f.start; });
    if (it != g_functions.begin()) {
        const FunctionSymbol& f = *std::prev(it);
        if (addr < f.start + f.size) {
            s.name = g_names.c_str() + f.name;
            s.displacement = addr - f.start;
            return s;
        }
    }
    // Shared libraries: their exported names, as the dynamic linker knows them.
    Dl_info info{};
    if (dladdr(pc, &info) != 0 && info.dli_sname && info.dli_saddr) {
        s.name = info.dli_sname;
        s.displacement = uint64_t(addr - reinterpret_cast<uintptr_t>(info.dli_saddr));
    }
    return s;
}

}  // namespace kr
