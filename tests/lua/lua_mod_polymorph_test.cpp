/*
 * Follows the common and rare polymorph lists through one process: built from the archive's animal
 * files on first use, then changed by script calls. One archive and one host serve the whole walk,
 * and each step starts from the lists the step before left behind. Steps therefore cannot be
 * reordered or split into separate tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/fixtures/scratch_archive.h"
#include "lua/lua_host.h"
#include "lua/polymorph_tables.h"

namespace kr::test {
namespace {

// Gives both lists as "common | rare". The text is copied into a std::string before the pop, since
// Lua may free it once it leaves the stack.
std::string lists(LuaHost& host) {
    const std::string code =
        "KR_L = table.concat(PolymorphTableGet(), ',') .. ' | ' .. table.concat(PolymorphTableGet(true), ',')";
    std::string error;
    EXPECT_TRUE(host.run_string(code, "=test", &error)) << error;
    lua_getfield(host.L, LUA_GLOBALSINDEX, "KR_L");
    std::string out = lua_tostring(host.L, -1);
    lua_pop(host.L, 1);
    return out;
}

// A failed assertion returns from this helper alone; the calling test carries on with its next
// comparison.
void run(LuaHost& host, const std::string& code) {
    std::string error;
    ASSERT_TRUE(host.run_string(code, "=test", &error)) << error;
}

// The lists are built once per process, so one test walks them from the build on.
TEST(LuaModPolymorph, BuiltOnceFromTheAnimalFilesThenChangedByScripts) {
    const std::string a = "data/entities/animals/";
    std::vector<WakFile> files;
    // "b.xml" stands before "a.xml" on purpose: the expected lists keep this order and are not
    // sorted.
    for (const std::string& p : {a + "b.xml", a + "boss_dragon.xml", a + "ghost.xml", a + "darkghost.xml",
                                 a + "sub/c.xml", a + "d.XML", a + "friend_ghost.xml", a + "a.xml",
                                 std::string("data/entities/other/e.xml"), std::string("data/entities/animals.xml")})
        files.push_back({p, bytes_of("<Entity/>")});
    ScratchArchive archive(files);
    SeedState seed;
    LuaHost host(archive.wak(), &seed);

    // Rare even when excluded; excluded files go nowhere; other folders, sub-folders and ".XML" are not seen.
    EXPECT_EQ(lists(host), a + "b.xml," + a + "a.xml | " + a + "boss_dragon.xml," + a + "friend_ghost.xml");

    // The third argument, true by default, skips a name already in the list. The second x.xml is
    // therefore dropped, while y.xml enters twice because both calls pass false. The rare list
    // gets x.xml twice the same way.
    run(host,
        "PolymorphTableAddEntity('x.xml') PolymorphTableAddEntity('x.xml')"
        " PolymorphTableAddEntity('y.xml', false, false) PolymorphTableAddEntity('y.xml', nil, false)"
        " PolymorphTableAddEntity('x.xml', true) PolymorphTableAddEntity('x.xml', true, false)");
    EXPECT_EQ(lists(host), a + "b.xml," + a + "a.xml,x.xml,y.xml,y.xml | " + a + "boss_dragon.xml," + a +
                               "friend_ghost.xml,x.xml,x.xml");

    // The second argument covers the common list and the third the rare one, both true by default.
    // False here spares the common x.xml, and both rare copies go in one call.
    run(host, "PolymorphTableRemoveEntity('x.xml', false)");
    EXPECT_EQ(lists(host),
              a + "b.xml," + a + "a.xml,x.xml,y.xml,y.xml | " + a + "boss_dragon.xml," + a + "friend_ghost.xml");
    // Nil counts as the default, so x.xml leaves the common list; both copies of y.xml go too.
    run(host, "PolymorphTableRemoveEntity('y.xml') PolymorphTableRemoveEntity('x.xml', nil, false)");
    EXPECT_EQ(lists(host), a + "b.xml," + a + "a.xml | " + a + "boss_dragon.xml," + a + "friend_ghost.xml");

    // Reading stops at the first nil, so q.xml is lost. The number becomes "5" and the boolean an
    // empty string, which leaves the trailing comma in the joined text.
    run(host, "PolymorphTableSet({'p.xml', 5, true, nil, 'q.xml'}, true)");
    EXPECT_EQ(lists(host), a + "b.xml," + a + "a.xml | p.xml,5,");
    // An empty common list stays empty: the lists are never built again.
    run(host, "PolymorphTableSet({})");
    EXPECT_EQ(lists(host), " | p.xml,5,");
    // Nil in place of a table empties the list.
    run(host, "PolymorphTableSet(nil, true)");
    EXPECT_EQ(lists(host), " | ");
    // Even a direct build call leaves the emptied list alone, so being built is not judged by
    // whether the list has entries.
    build_polymorph_tables(archive.wak());
    EXPECT_TRUE(polymorph_table(archive.wak(), false).empty());
}

}  // namespace
}  // namespace kr::test
