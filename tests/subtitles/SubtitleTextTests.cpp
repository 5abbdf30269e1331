#include "PlaybackCore/Subtitles/SubtitleText.h"

#include <gtest/gtest.h>

namespace orvanto {
namespace {

using SubtitleText::plainTextFromASSEvent;
using SubtitleText::plainTextFromASSText;

TEST(SubtitleText, CleansASSAndMarkupInOrder) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        // Override blocks.
        {R"({\an8}Hello\Nworld)", "Hello\nworld"},
        {R"({\i1}a{\i0}b)", "ab"},
        {"x}y", "xy"},                  // unmatched closing brace dropped
        {"a{b{c}d}e", "ae"},            // nesting counted
        {"a}}{b}c", "ac"},              // depth never below zero
        {"open {never closed", "open"}, // rest of the text is inside the block
        // Escapes, replaced in order: \N, \n, then \h.
        {R"(one\ntwo\hthree)", "one\ntwo three"},
        {R"(a\\Nb)", "a\\\nb"}, // only the backslash-N pair is replaced
        {R"(\h\hpadded\h)", "padded"},
        // Tags need a letter after "<" or "</".
        {"<i>Hi</i> <font color=\"#ff0000\">there</font>", "Hi there"},
        {"1 < 2 and <3", "1 < 2 and <3"},
        {"a <b c", "a <b c"}, // no closing ">"
        {"</ b>x", "</ b>x"},
        {"<b\nold>x", "x"}, // a tag may span a line feed
        {"x<I>y</I>", "xy"},
        // Line trimming keeps inner empty lines; the whole is trimmed of white space.
        {"  a \t\n\n\t b  ", "a\n\nb"},
        {"\n\n  \n", ""},
        {"\xC2\xA0 text \xE2\x80\x83", "text"},     // NBSP and em space at the ends
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // non-space UTF-8 untouched
        {"{\\pos(1,2)}", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainTextFromASSText(c.input), c.expected) << "input: " << c.input;
    }
}

TEST(SubtitleText, EventLineTextIsTheNinthField) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {R"(0,0,Default,,0,0,0,,{\i1}Hello{\i0}, world, again)", "Hello, world, again"},
        {"3,0,Default,Bob,10,10,10,fade,", ""},
        {"0,0,Default,,0,0,0,,", ""},
        {"1,2,3,4,5,6,7", "1,2,3,4,5,6,7"}, // fewer than 9 fields: the whole line
        {"only text {\\b1}here", "only text here"},
        {",,,,,,,,,text", ",text"}, // the 9th field keeps later commas
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plainTextFromASSEvent(c.line), c.expected) << "line: " << c.line;
    }
}

} // namespace
} // namespace orvanto
