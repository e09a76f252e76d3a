/*
 * Checks the utilities library and turns a program's strings into GLSL text.
 * check_library_fingerprints compiles the library, hashes its dump, compares the hash with the
 * reviewed list and only then walks the main function for literal globals. emit_krp_constants
 * writes switches over t.string_ids, so it has to run after the last string got its id: an id
 * added later has no case and falls to the defaults.
 */
#include "gpulua/gpu_lua_strings.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "data/fnv_hash.h"
#include "gpulua/glsl_float_literal.h"
#include "gpulua/script_translation.h"

namespace kr {

namespace {

[[noreturn]] void unsupported_initializer() {
    throw std::runtime_error(std::string(kUtilitiesPath) + ": unsupported library initializer");
}

uint64_t chunk_fingerprint(const GpuLuaChunk& chunk) {
    // The callback folds each dumped piece into this one value through the pointer, so the result
    // depends on the order of the bytes and has to start from the offset basis.
    uint64_t hash = kFnvOffsetBasis;
    if (dump_prototype(chunk, hash_dump_bytes, &hash) != 0)
        throw std::runtime_error("Lua GPU: cannot fingerprint compiled library");
    return hash;
}

}  // namespace

void read_library_globals(ScriptTranslation& t, const PrototypeInfo& library) {
    // Tracks the literal last loaded into each register, as GLSL text. For "x = 5" the load fills
    // register 0 and the GSET after it reads that register back.
    std::map<uint32_t, std::string> registers;
    // Instruction 0 is the function header, not code of the library.
    for (uint32_t n = 1; n < library.instruction_count; ++n) {
        const BytecodeInstruction ins = decode_instruction(library, n);
        switch (ins.opcode) {
        case BytecodeOpcode::FNEW:  // the first function definition
        case BytecodeOpcode::RET0:  // a library of constants only
            return;
        case BytecodeOpcode::KSTR:
        case BytecodeOpcode::KSHORT:
        case BytecodeOpcode::KNUM:
        case BytecodeOpcode::KPRI: registers[ins.a] = literal_value_expression(t, library, ins); break;
        case BytecodeOpcode::GSET: {
            const auto value = registers.find(ins.a);
            // A value that did not come from a literal load has no text to record, so the library
            // is refused.
            if (value == registers.end()) unsupported_initializer();
            t.library_globals[string_constant_text(library, ins.d)] = value->second;
            break;
        }
        default: unsupported_initializer();
        }
    }
}

uint64_t library_fingerprint_of(const std::string& library_text) {
    return chunk_fingerprint(compile_gpu_lua_chunk(library_text, std::string(kUtilitiesPath)));
}

void check_library_fingerprints(ScriptTranslation& t, const std::string& library_text) {
    const GpuLuaChunk library = compile_gpu_lua_chunk(library_text, std::string(kUtilitiesPath));
    const uint64_t hash = chunk_fingerprint(library);
    t.library_fingerprint = hash;
    // The globals are read only after this test, so no global of an unreviewed library reaches the
    // translation.
    if (std::find(kReviewedLibraryFingerprints.begin(), kReviewedLibraryFingerprints.end(), hash) ==
        kReviewedLibraryFingerprints.end())
        throw std::runtime_error(std::string(kUtilitiesPath) + ": unreviewed compiled library (fingerprint " +
                                 std::to_string(hash) + ")");
    read_library_globals(t, library.info);
}

std::string emit_krp_constants(ScriptTranslation& t) {
    std::string out;
    // This loop may add entries to string_ids, so it has to finish before the ranks are counted; a
    // later insertion would shift them.
    for (const KrpRuntimeName& name : kKrpRuntimeNames)
        out += "const uint KRP_" + std::string(name.constant) + "=" +
               std::to_string(gpu_lua_string_id(t, std::string(name.text))) + "u;\n";

    // string_ids is ordered by the bytes of its texts: the ranks of Lua's string order.
    out += "uint krp_rank(uint s){switch(s){";
    uint32_t rank = 0;
    // With "abc" as id 7 and "b" as id 2 this writes case 7u returning 0u and case 2u returning
    // 1u: ids are arbitrary, ranks follow the text.
    for (const auto& [text, id] : t.string_ids)
        out += "case " + std::to_string(id) + "u:return " + std::to_string(rank++) + "u;";
    out += "default:return 0u;}}\nbool krp_parse_number(uint s,out float n){n=0.0;switch(s){";

    // Lua's own conversion of a string to a number, in the script's state.
    lua_State* state = t.chunk.state.get();
    for (const auto& [text, id] : t.string_ids) {
        lua_pushlstring(state, text.data(), text.size());
        // lua_isnumber also accepts strings that convert, so "0x10" gets a case with the value 16
        // while "abc" gets none and falls to false.
        if (lua_isnumber(state, -1))
            out +=
                "case " + std::to_string(id) + "u:n=" + glsl_float_literal(lua_tonumber(state, -1)) + ";return true;";
        // Pops in both cases, so the stack does not grow with the number of strings.
        lua_pop(state, 1);
    }
    out += "default:return false;}}\nvoid krp_module_init();\n";
    return out;
}

}  // namespace kr
