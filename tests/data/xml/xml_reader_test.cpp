/*
 * Feeds short texts to parse_xml and checks the element tree or the exact error message with its
 * byte offset. The tests cover faults, attribute forms, skipped constructs and the depth limit.
 * Parsing returns the root element, which owns its children, and reports a fault by throwing
 * runtime_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/xml.h"

namespace kr {
namespace {

// Returns the error message, or "(parsed)" when the text is accepted, so a fault that goes
// unnoticed shows up as a plain mismatch.
std::string parse_error(const std::string& text) {
    try {
        parse_xml(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(XmlReader, FaultsGiveTheirMessageAndOffset) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Offsets count the three bytes of the byte order mark: "<a>" alone fails at 3, and with the
    // mark at 6.
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"", "xml: no root element"},
        {"just text", "xml: no root element"},
        {"<?xml version=\"1.0\"?><!-- c -->", "xml: no root element"},
        {"<a", "xml: unexpected end in tag at offset 2"},
        {"<a/ >", "xml: expected '>' at offset 3"},
        {"<a b=", "xml: expected value at offset 5"},
        {"<a b= ", "xml: expected value at offset 6"},
        {"<a b='x>", "xml: unterminated attribute at offset 6"},
        {"<a =1/>", "xml: expected name at offset 3"},
        {"< a/>", "xml: expected name at offset 1"},
        {"<a>", "xml: unclosed element a at offset 3"},
        {"<a><b></a>", "xml: mismatched closing tag a for b at offset 9"},
        {"<a></a x>", "xml: expected '>' at offset 7"},
        {"<a><!-- open", "xml: unterminated construct at offset 3"},
        {"<a><![CDATA[ x", "xml: unterminated construct at offset 3"},
        {"<?xml", "xml: unterminated construct at offset 0"},
        {"<!DOCTYPE", "xml: unterminated construct at offset 0"},
        {"<!-->", "xml: unterminated construct at offset 0"},
        {bom + "<a>", "xml: unclosed element a at offset 6"},
        {bom + "<a></b>", "xml: mismatched closing tag b for a at offset 9"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(XmlReader, AttributesValuesAndEntities) {
    auto root = parse_xml("<a b=1 c='x y' d e=\"&lt;&#65;&amp;\" f=\"1\"g=\"2\" b=2/>");
    ASSERT_EQ(root->name, "a");
    // Both b attributes stay in the list, which makes seven, and lookup by name returns the first.
    ASSERT_EQ(root->attributes.size(), 7u);
    EXPECT_EQ(root->attr("b", "?"), "1");  // the first of two wins
    EXPECT_EQ(root->attr("c", "?"), "x y");
    ASSERT_NE(root->find_attr("d"), nullptr);
    EXPECT_EQ(*root->find_attr("d"), "");
    // Named entities are decoded, but the numeric reference &#65; stays as written.
    EXPECT_EQ(root->attr("e", "?"), "<&#65;&");
    EXPECT_EQ(root->attr("f", "?"), "1");
    EXPECT_EQ(root->attr("g", "?"), "2");
    EXPECT_EQ(root->attr("missing", "dflt"), "dflt");
    EXPECT_EQ(root->find_attr("missing"), nullptr);
    EXPECT_TRUE(root->children.empty());
}

TEST(XmlReader, BareValuesEndAtSlash) {
    auto a = parse_xml("<a b=x/>");
    EXPECT_EQ(a->attr("b", "?"), "x");
    // A slash straight after the equals sign gives an empty value, whereas the end of the text
    // there is an error.
    auto b = parse_xml("<a b=/>");
    EXPECT_EQ(b->attr("b", "?"), "");
    auto c = parse_xml("<a b=x c=y>\n</a>");
    EXPECT_EQ(c->attr("c", "?"), "y");
}

TEST(XmlReader, SkipsTextCommentsCdataAndDeclarations) {
    // Parsing stops once the root is closed, so the second element and the stray closing tag after
    // it cause no error.
    auto root = parse_xml(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<!-- head -->"
        "<a>hello<b/>world<!-- <c/> --><![CDATA[<d/>]]><?pi x?><e k=\"v\"></e></a>"
        "<second/></unbalanced>");
    ASSERT_EQ(root->name, "a");
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->name, "b");
    EXPECT_EQ(root->children[1]->name, "e");
    EXPECT_EQ(root->child("e")->attr("k", ""), "v");
    EXPECT_EQ(root->child("c"), nullptr);
    EXPECT_EQ(root->child("d"), nullptr);
}

TEST(XmlReader, NestingIsBounded) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<n>";
        for (int i = 0; i < depth; ++i) s += "</n>";
        return s;
    };
    auto ok = parse_xml(nested(kXmlMaxDepth));
    int depth = 1;
    // Follows the first child down from the root, which already counts as depth 1.
    for (const XmlElement* e = ok.get(); !e->children.empty(); e = e->children[0].get()) ++depth;
    EXPECT_EQ(depth, kXmlMaxDepth);
    // The element one level too deep fails at its "<".
    EXPECT_EQ(parse_error(nested(kXmlMaxDepth + 1)),
              "xml: elements nested deeper than 1024 at offset " + std::to_string(3 * kXmlMaxDepth));
    // Comparing rfind from position 0 with 0 tests for a prefix. The great depth shows that the
    // limit stops the parser early, before nesting could exhaust the stack.
    EXPECT_EQ(parse_error(nested(200000)).rfind("xml: elements nested deeper than 1024 at offset", 0), 0u);
}

}  // namespace
}  // namespace kr
