// The platform's Windows-1252 texts as the X display takes them.
#include "platform/desktop/x11/code_page.h"

#include <gtest/gtest.h>

namespace brisk::platform::x11 {
namespace {

TEST(X11CodePage, EveryByteIsItsWindows1252CharacterAndUndefinedOnesAPlaceholder) {
    const struct {
        const char* text;
        const char* utf8;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"caf\xe9 \xe0 Z\xfcrich \xff", "caf\u00e9 \u00e0 Z\u00fcrich \u00ff"},  // Latin-1 part
        {"\x80", "\u20ac"},                                                      // the euro sign
        {"\x82\x84\x85\x89\x8b\x9b", "\u201a\u201e\u2026\u2030\u2039\u203a"},
        {"\x91\x92\x93\x94\x96\x97", "\u2018\u2019\u201c\u201d\u2013\u2014"},
        {"\x8a\x8c\x8e\x9a\x9c\x9e\x9f", "\u0160\u0152\u017d\u0161\u0153\u017e\u0178"},
        {"\x83\x86\x87\x88\x95\x98\x99", "\u0192\u2020\u2021\u02c6\u2022\u02dc\u2122"},
        {"\x81\x8d\x8f\x90\x9d", "\ufffd\ufffd\ufffd\ufffd\ufffd"},  // undefined codes
        {"\xa0\xa9", "\u00a0\u00a9"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8FromWindows1252(c.text), c.utf8) << c.text;
    EXPECT_EQ(utf8FromWindows1252(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(X11CodePage, Latin1KeepsWhatItHasAndMarksTheRest) {
    EXPECT_EQ(latin1FromWindows1252("caf\xe9 \x80 \x93x\x94"), "caf\xe9 ? ?x?");
}

}  // namespace
}  // namespace brisk::platform::x11
