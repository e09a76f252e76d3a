// Herd relations: herd ids from the header line, relation rows, lookups out
// of range, and the load through the archive.
#include <gtest/gtest.h>

#include <string>

#include "data/fixtures/scratch_archive.h"
#include "lua/genome_relations.h"

namespace kr::test {
namespace {

TEST(GenomeRelations, TableFromTheFileText) {
    struct Lookup {
        int a, b, relation;
    };
    struct Case {
        const char* name;
        const char* csv;
        std::vector<std::pair<std::string, int>> ids;
        std::vector<Lookup> relations;
    };
    // Rows count by position, not by the name in their first cell. In the second case the blank
    // line is row 0, so the row starting with b is row 1 and relation(1, 2) is 3. In the third
    // case x and y are no herds of the header, yet x fills row 0. Trailing spaces go and leading
    // ones stay, an empty header cell still takes an id, and text or a missing cell reads as 0.
    for (const Case& c : {
             // The header's first cell labels the row names and gets no id, so player is 0 and
             // "herd" is unknown. Ids below 0 or past the last herd relate as 0.
             Case{"carriage returns trimmed",
                  "herd,player,ant\r\nplayer,0,-50\r\nant,-50,100\r\n",
                  {{"player", 0}, {"ant", 1}, {"ant\r", -1}, {"herd", -1}},
                  {{0, 1, -50}, {0, 2, 0}, {1, 1, 100}, {-1, 0, 0}, {0, -1, 0}, {2, 0, 0}}},
             Case{"blank line takes a row id",
                  "h,a,b,c\n\nb,1,2,3\n",
                  {{"a", 0}, {"c", 2}},
                  {{0, 0, 0}, {0, 2, 0}, {1, 0, 1}, {1, 2, 3}}},
             Case{"spaces, short rows and text",
                  "h, lead ,trail  ,,trail\nx, 7,junk\ny\n",
                  {{" lead", 0}, {"", 2}, {"trail", 3}},
                  {{0, 0, 7}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}}},
         }) {
        GenomeRelations table;
        table.read_csv(c.csv);
        for (const auto& [name, id] : c.ids) EXPECT_EQ(table.id_from_name(name), id) << c.name << ": " << name;
        for (const Lookup& l : c.relations)
            EXPECT_EQ(table.relation(l.a, l.b), l.relation) << c.name << ": " << l.a << "," << l.b;
    }

    GenomeRelations two;
    two.read_csv("h,x,y\n");
    // Names come from the header alone, so a text without rows still has them.
    EXPECT_EQ(two.name_from_id(1), "y");
    EXPECT_EQ(two.name_from_id(7), "");
    EXPECT_EQ(two.name_from_id(-1), "");
    // A name in two columns keeps its later id; the earlier id has no name.
    GenomeRelations repeated;
    repeated.read_csv("h,x,y,x\n");
    EXPECT_EQ(repeated.id_from_name("x"), 2);
    EXPECT_EQ(repeated.name_from_id(0), "");
    EXPECT_EQ(repeated.name_from_id(2), "x");
}

TEST(GenomeRelations, LoadedOnceFromTheArchiveWhenTheFileIsThere) {
    ScratchFolder dir("kr_herds");
    // The archive starts empty, so the first load finds no file and lookups give their defaults,
    // -1 and 0.
    write_bytes_file(dir / "data.wak", build_wak({}));
    Wak wak(dir / "data.wak");
    GenomeRelations table;
    table.load(wak);
    EXPECT_EQ(table.id_from_name("player"), -1);
    EXPECT_EQ(table.relation(0, 0), 0);

    // A missing file is looked for again; once read, the table stays.
    wak.set_override("data/genome_relations.csv", bytes_of("herd,player,kr_mossback\nplayer,0,-60\n"));
    table.load(wak);
    EXPECT_EQ(table.id_from_name("kr_mossback"), 1);
    EXPECT_EQ(table.relation(0, 1), -60);
    // Different text shows whether load reads again: a second read would leave one herd and lose
    // kr_mossback.
    wak.set_override("data/genome_relations.csv", bytes_of("herd,other\n"));
    table.load(wak);
    EXPECT_EQ(table.id_from_name("kr_mossback"), 1);
    EXPECT_EQ(table.herd_count(), 2u);
}

}  // namespace
}  // namespace kr::test
