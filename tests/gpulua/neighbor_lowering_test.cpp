// Canonical texts of the gravity and slowing scripts and their lowering.
#include "gpulua/neighbor_lowering.h"

#include <gtest/gtest.h>

#include <string>

#include "gpulua/gpu_lua_glsl.h"
#include "gpulua_test_chunks.h"

namespace kr {
namespace {

using test::error_of;
using test::translation_of;

// Pins, as exact strings, the two steps that turn a neighbour script into GLSL.
// canonical_script_text first cuts the script's text down to the lines that act on one projectile;
// lower_neighbor_script then turns the bytecode of that shorter text into straight-line code. The
// gravity test checks the steps apart, with kGravityCanonical as the output of one and the input
// of the other, while the slowing test chains them. Refusals are compared as whole messages
// through error_of, so a changed wording, path or script line fails too.
constexpr const char* kGravityPath = "data/scripts/projectiles/projectile_gravity.lua";
constexpr const char* kSlowPath = "data/scripts/projectiles/effect_slow_bullets.lua";

// A gravity script of the reviewed shape, written for these tests.
constexpr const char* kGravity =
    "dofile_once(\"data/scripts/lib/utilities.lua\")\n"
    "\n"
    "local me = GetUpdatedEntityID()\n"
    "local px, py = EntityGetTransform( me )\n"
    "local near = EntityGetInRadiusWithTag( px, py, 80, \"projectile\" )\n"
    "for i = 1, #near do\n"
    "\tlocal other = near[i]\n"
    "\tlocal x, y = EntityGetTransform( other )\n"
    "\tlocal distance = math.abs( x - px ) + math.abs( y - py )\n"
    "\tlocal distance_full = 80\n"
    "\tif ( distance < distance_full * 1.5 ) and ( other ~= me ) then\n"
    "\t\tdistance = math.sqrt( ( x - px ) ^ 2 + ( y - py ) ^ 2 )\n"
    "\t\tdirection = math.atan2( ( y - py ), ( x - px ) )\n"
    "\t\tif ( distance < distance_full ) then\n"
    "\t\t\tlocal gravity_percent = ( distance_full - distance ) / distance_full\n"
    "\t\t\tlocal gravity_coeff = 120\n"
    "\t\t\tlocal comp = EntityGetFirstComponent( other, \"VelocityComponent\" )\n"
    "\t\t\tif ( comp ~= nil ) then\n"
    "\t\t\t\tlocal vel_x, vel_y = ComponentGetValueVector2( comp, \"mVelocity\" )\n"
    "\t\t\t\tlocal offset_x = math.cos( direction ) * ( gravity_coeff * gravity_percent )\n"
    "\t\t\t\tlocal offset_y = -math.sin( direction ) * ( gravity_coeff * gravity_percent )\n"
    "\t\t\t\tvel_x = vel_x + offset_x\n"
    "\t\t\t\tvel_y = vel_y + offset_y\n"
    "\t\t\t\tComponentSetValueVector2( comp, \"mVelocity\", vel_x, vel_y )\n"
    "\t\t\tend\n"
    "\t\tend\n"
    "\tend\n"
    "end\n";

// What must remain of kGravity: the tag query, the loop, the self test and the nil check are gone,
// `direction` has become a local and the source is reached as handle 1. The doubled parentheses in
// the first line cut GetUpdatedEntityID to one result. As the last argument it would otherwise
// pass on all its results, which compiles to a call with an open argument count; in
// EntityGetFirstComponent it is not last and needs none.
constexpr const char* kGravityCanonical =
    "local px,py=EntityGetTransform((GetUpdatedEntityID()))\n"
    "local x,y=EntityGetTransform(1)\n"
    "local distance = math.abs( x - px ) + math.abs( y - py )\n"
    "local distance_full = 80\n"
    "if ( distance < distance_full * 1.5 ) then\n"
    "distance = math.sqrt( ( x - px ) ^ 2 + ( y - py ) ^ 2 )\n"
    "local direction = math.atan2( ( y - py ), ( x - px ) )\n"
    "if ( distance < distance_full ) then\n"
    "local gravity_percent = ( distance_full - distance ) / distance_full\n"
    "local gravity_coeff = 120\n"
    "local comp=EntityGetFirstComponent(GetUpdatedEntityID(), 'VelocityComponent')\n"
    "local vel_x,vel_y=ComponentGetValueVector2(comp,'mVelocity')\n"
    "local offset_x = math.cos( direction ) * ( gravity_coeff * gravity_percent )\n"
    "local offset_y = -math.sin( direction ) * ( gravity_coeff * gravity_percent )\n"
    "vel_x = vel_x + offset_x\n"
    "vel_y = vel_y + offset_y\n"
    "ComponentSetValueVector2(comp,'mVelocity',vel_x,vel_y)\n"
    "end\n"
    "end\n";

// Changes the first occurrence only; later ones stay as they are.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A text that is not found throws, so that an edit to the fixtures cannot leave a case running
    // on the unchanged script.
    if (at == std::string::npos) throw std::runtime_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

// Skips canonical_script_text, so a test can pass a snippet of a line or two that has no gravity
// or slowing shape. The path matters for the messages: with the default they start with "t.lua:"
// and the script line.
std::string lowered(const std::string& source, const std::string& path = "t.lua") {
    ScriptTranslation translation = translation_of(source, path);
    return lower_neighbor_script(translation);
}

// Three inputs: the plain script, the same script with other white space at the line edges, and
// one with blanks after a number.
TEST(GpuLuaLowering, GravityCanonicalText) {
    EXPECT_EQ(canonical_script_text(kGravityPath, kGravity), kGravityCanonical);
    // Windows line ends and any indentation give the same text; trailing blanks stay.
    std::string windows;
    // Tabs occur in kGravity only as indentation, so this touches line starts and line ends and
    // nothing between. A line with two tabs now starts with eight mixed blanks and ends in "\r\n".
    for (const char c : std::string(kGravity)) {
        if (c == '\n')
            windows += "\r\n";
        else if (c == '\t')
            windows += "  \t ";
        else
            windows += c;
    }
    // The carriage return has to go although it stands at the end of the line, where plain spaces
    // are kept.
    EXPECT_EQ(canonical_script_text(kGravityPath, windows), kGravityCanonical);
    // The two spaces after 120 come through unchanged: a kept line loses its indentation but is
    // not otherwise tidied.
    EXPECT_EQ(canonical_script_text(kGravityPath,
                                    replaced(kGravity, "local gravity_coeff = 120\n", "local gravity_coeff = 120  \n")),
              replaced(kGravityCanonical, "local gravity_coeff = 120\n", "local gravity_coeff = 120  \n"));
}

// Each case breaks one assumption about the script's lines. A line that is looked up must occur
// exactly once, so a second `local offset_x =` is refused just like an absent one.
TEST(GpuLuaLowering, ShapeMessages) {
    // Shape errors carry the script's path and end with the start of the line that was looked up.
    // The guard error is a fixed text without either.
    const std::string shape = std::string(kGravityPath) + ": neighbor lowering shape changed: ";
    const struct {
        const char* change;
        std::string text;
        std::string error;
    } cases[] = {
        {"two offset lines",
         replaced(kGravity, "\t\t\t\tvel_x = vel_x", "\t\t\t\tlocal offset_x = 0\n\t\t\t\tvel_x = vel_x"),
         shape + "local offset_x ="},
        // Lines are looked up in text order: the coefficient is reported before the offsets.
        {"missing lines",
         replaced(replaced(kGravity, "local gravity_coeff", "local coeff"), "local offset_y", "local oy"),
         shape + "local gravity_coeff ="},
        {"guard without a second condition",
         replaced(kGravity, "( distance < distance_full * 1.5 ) and ( other ~= me ) then",
                  "( distance < distance_full * 1.5 ) then"),
         "neighbor diamond guard missing"},
    };
    // The label is printed on failure, since the message alone does not tell which edit was made.
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { canonical_script_text(kGravityPath, c.text); }), c.error) << c.change;

    // Only the text before the first " and " is kept.
    const std::string two_joints = replaced(kGravity, "and ( other ~= me )", "and ( other ~= me ) and ( me )");
    // Both later conditions are dropped, not just the last, and `then` is put back after the kept
    // part: the guard again reads `if ( distance < distance_full * 1.5 ) then`.
    EXPECT_EQ(canonical_script_text(kGravityPath, two_joints), kGravityCanonical);
}

// A value is named v<instruction>_<register>: v16_4 is the sum that instruction 16 leaves in
// register 4. As the instruction is part of the name, a register that is written again gives a new
// variable and no line assigns to an old one. Moves and constants give no line of their own; the
// later `distance` is simply read as v30_6.
TEST(GpuLuaLowering, GravityLowersToStraightLineGlsl) {
    // Constants appear as their float bits, 0x42a00000 for 80 and 0x3fc00000 for 1.5, so no
    // decimal text is rounded by the GLSL compiler. Each `if` turns into an early return on the
    // negated condition, and the `end` lines vanish. Velocity is multiplied by 60 on reading and
    // divided by 60 on writing; the script works per second, the projectile's lanes hold per-tick
    // values.
    EXPECT_EQ(lowered(kGravityCanonical, kGravityPath),
              std::string(krp_scalar_atan_text) +
                  "uvec4 krp_execute(inout FProj projectile,vec3 owner,float owner_id){\n"
                  "float v4_0=projectile.a.x;\n"
                  "float v4_1=projectile.a.y;\n"
                  "float v7_2=owner.x;\n"
                  "float v7_3=owner.y;\n"
                  "float v10_6=(v7_2-v4_0);\n"
                  "float v11_4=abs(v10_6);\n"
                  "float v14_7=(v7_3-v4_1);\n"
                  "float v15_5=abs(v14_7);\n"
                  "float v16_4=(v11_4+v15_5);\n"
                  "float v18_6=(uintBitsToFloat(0x42a00000u)*uintBitsToFloat(0x3fc00000u));\n"
                  "if(!(v16_4<v18_6))return uvec4(0u);\n"
                  "float v23_8=(v7_2-v4_0);\n"
                  "float v25_8=(v23_8*v23_8);\n"
                  "float v26_9=(v7_3-v4_1);\n"
                  "float v28_9=(v26_9*v26_9);\n"
                  "float v29_8=(v25_8+v28_9);\n"
                  "float v30_6=sqrt(v29_8);\n"
                  "float v34_8=(v7_3-v4_1);\n"
                  "float v35_9=(v7_2-v4_0);\n"
                  "float v36_6=krp_scalar_atan(v34_8,v35_9);\n"
                  "if(!(v30_6<uintBitsToFloat(0x42a00000u)))return uvec4(0u);\n"
                  "float v39_7=(uintBitsToFloat(0x42a00000u)-v30_6);\n"
                  "float v40_7=(v39_7/uintBitsToFloat(0x42a00000u));\n"
                  "float v50_10=projectile.a.z*60.0;\n"
                  "float v50_11=projectile.a.w*60.0;\n"
                  "float v54_12=cos(v36_6);\n"
                  "float v55_13=(uintBitsToFloat(0x42f00000u)*v40_7);\n"
                  "float v56_12=(v54_12*v55_13);\n"
                  "float v60_13=sin(v36_6);\n"
                  "float v61_13=(-v60_13);\n"
                  "float v62_14=(uintBitsToFloat(0x42f00000u)*v40_7);\n"
                  "float v63_13=(v61_13*v62_14);\n"
                  "float v64_10=(v50_10+v56_12);\n"
                  "float v65_11=(v50_11+v63_13);\n"
                  "projectile.a.zw=vec2(v64_10,v65_11)/60.0;\n"
                  "return uvec4(0u);\n"
                  "}\n");
    // The expected program above is built from this same constant, so that comparison cannot
    // notice a change in the helper; its length is pinned here instead.
    EXPECT_EQ(krp_scalar_atan_text.size(), 227u);
    // The closing line end keeps krp_execute, which is appended directly, on a line of its own.
    EXPECT_EQ(krp_scalar_atan_text.back(), '\n');
}

// The two axes use different factors, 0.8 and 0.75, so that swapped lanes or one factor used twice
// would show.
TEST(GpuLuaLowering, SlowBulletsMultiplierLines) {
    const std::string file =
        "-- slows every bullet it touches\r\n"
        "local entity_id    = GetUpdatedEntityID()\r\n"
        "local comp = EntityGetFirstComponent( entity_id, \"VelocityComponent\" )\r\n"
        "local vel_x, vel_y = ComponentGetValueVector2( comp, \"mVelocity\" )\r\n"
        "    vel_x = vel_x * 0.8\r\n"
        "    vel_y = vel_y * 0.75\r\n"
        "ComponentSetValueVector2( comp, \"mVelocity\", vel_x, vel_y )\r\n";
    // The comment and the entity_id line drop out, and the use of entity_id is replaced by the
    // call itself. The multiplier lines keep their own text, less the indentation and the carriage
    // return.
    const std::string canonical = canonical_script_text(kSlowPath, file);
    EXPECT_EQ(canonical,
              "local comp=EntityGetFirstComponent(GetUpdatedEntityID(), 'VelocityComponent')\n"
              "local vel_x,vel_y=ComponentGetValueVector2(comp,'mVelocity')\n"
              "vel_x = vel_x * 0.8\n"
              "vel_y = vel_y * 0.75\n"
              "ComponentSetValueVector2(comp,'mVelocity',vel_x,vel_y)\n");
    const std::string program = lowered(canonical, kSlowPath);
    // Only the end of the program is compared, from the velocity read to the closing brace.
    // 0x3f4ccccd is the float nearest to 0.8, and 0x3f400000 is exactly 0.75.
    EXPECT_NE(program.find("float v9_1=projectile.a.z*60.0;\nfloat v9_2=projectile.a.w*60.0;\n"
                           "float v10_1=(v9_1*uintBitsToFloat(0x3f4ccccdu));\n"
                           "float v11_2=(v9_2*uintBitsToFloat(0x3f400000u));\n"
                           "projectile.a.zw=vec2(v10_1,v11_2)/60.0;\nreturn uvec4(0u);\n}\n"),
              std::string::npos)
        << program;
}

// A square must come out as a plain product. Everything else in the table is refused with a
// message that names the reason.
TEST(GpuLuaLowering, ReviewedArithmeticAndHandles) {
    const std::string owner = "local x, y = EntityGetTransform(1)\n";
    // The owner line takes instructions 1 to 3, so x is v3_0. Instruction 4 loads the 2 and
    // instruction 5 is the power, which gives v5_2.
    EXPECT_NE(lowered(owner + "local q = x ^ 2").find("float v5_2=(v3_0*v3_0);\n"), std::string::npos);
    const std::string velocity = "local c = EntityGetFirstComponent(GetUpdatedEntityID(), 'VelocityComponent')\n";
    // Every source puts the refused statement on its second line, behind a helper line or an empty
    // one, so that one prefix serves all cases and the reported line is checked as well.
    const std::string prefix = "t.lua:2: scalar neighbor lowering: ";
    const struct {
        std::string source;
        std::string error;
    } cases[] = {
        {owner + "local q = x ^ 3", prefix + "only square powers are reviewed"},
        {owner + "local q = x % 2", prefix + "unreviewed arithmetic"},
        {"\nlocal x, y = EntityGetTransform(2)", prefix + "unreviewed entity handle"},
        {"\nlocal x = EntityGetTransform(1)", prefix + "two transform results required"},
        {"\nlocal x, y = EntityGetTransform()", prefix + "argument count mismatch"},
        {"\nlocal a = print", prefix + "unknown global print"},
        {"\nlocal f = math.floor", prefix + "unsupported table access"},
        {"\ndofile_once('data/scripts/lib/utilities.lua')", prefix + "unreviewed native API"},
        {"\nlocal a = true", prefix + "unsupported instruction KPRI"},
        {"\nlocal c = EntityGetFirstComponent(GetUpdatedEntityID(), 'ProjectileComponent')",
         prefix + "velocity component required"},
        {velocity + "local a, b = ComponentGetValue2(c, 'mWhoShot')", prefix + "velocity vector required"},
        {velocity + "local a = ComponentGetValue2(c, 'mVelocity')", prefix + "two velocity results required"},
        {velocity + "ComponentSetValue2(c, 'mVelocity', 1, 'x')", prefix + "numeric value required"},
        {velocity + "local r = ComponentSetValue2(c, 'mVelocity', 1, 2)", prefix + "write must have no results"},
        {owner + "local a, b = math.abs(x)", prefix + "one math result required"},
        {owner + "local a = math.max(x)", prefix + "argument count mismatch"},
        {owner + "local a = GetUpdatedEntityID(x)", prefix + "argument count mismatch"},
        {owner + "local a = math.abs(x, y)", prefix + "argument count mismatch"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { lowered(c.source); }), c.error) << c.source;
}

// A guard may become an early return only if nothing follows its `end`: then skipping the body and
// leaving the program are the same thing.
TEST(GpuLuaLowering, OnlyTerminalForwardGuards) {
    const std::string owner = "local x, y = EntityGetTransform(1)\n";
    // The bytecode holds the opposite comparison, but the output negates the source's own: !(x<=y)
    // rather than x>y. With a NaN the first is true and returns, just as Lua would skip the body.
    EXPECT_NE(lowered(owner + "if x <= y then\nx = 1 end").find("if(!(v3_0<=v3_1))return uvec4(0u);\n"),
              std::string::npos);
    // Lua compiles x > y as y < x, hence the swapped operands.
    EXPECT_NE(lowered(owner + "if x > y then\nx = 1 end").find("if(!(v3_1<v3_0))return uvec4(0u);\n"),
              std::string::npos);
    const std::string prefix = "t.lua:2: scalar neighbor lowering: ";
    // z has to be computed even when x < y is false, and an early return would skip it.
    EXPECT_EQ(error_of([&] { lowered(owner + "if x < y then x = 1 end local z = x * 2"); }),
              prefix + "only terminal forward guards are reviewed");
    // A loop needs a backward jump, which straight-line code cannot express; the LOOP instruction
    // is what gets reported.
    EXPECT_EQ(error_of([&] { lowered(owner + "while x < y do end"); }), prefix + "unsupported instruction LOOP");
    EXPECT_EQ(error_of([&] { lowered(owner + "if x == y then x = 1 end"); }), prefix + "unsupported instruction ISNEV");

    ScriptTranslation edited = translation_of(owner + "if x < y then x = 1 end");
    // The compiler emits the inverse test, ISGE for x < y, followed by a jump. Source text cannot
    // produce a comparison without that jump, so the bytecode is edited.
    const uint32_t compare = test::first_instruction(edited.chunk.info, "ISGE");
    // Index 0 holds the function header and stands for "not found"; going on with it would
    // overwrite the first real instruction.
    ASSERT_NE(compare, 0u);
    edited.chunk.info.instructions[compare + 1] = edited.chunk.info.instructions.back();  // RET0 in place of the JMP
    EXPECT_EQ(error_of([&] { lower_neighbor_script(edited); }), prefix + "conditional jump required");
}

}  // namespace
}  // namespace kr
