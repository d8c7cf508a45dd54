#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <string>

#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

class AtomsTest : public PlatformTest {};

std::string atomName(ATOM atom) {
    char buffer[256] = "untouched";
    const UINT length = GlobalGetAtomName(atom, buffer, sizeof buffer);
    return length == 0 ? std::string() : std::string(buffer, length);
}

TEST_F(AtomsTest, DdeConversationAtomsAreFoundNamedAndDeletedUntilGone) {
    const ATOM app = GlobalAddAtom("Brisk");
    ASSERT_GE(app, 0xC000);
    EXPECT_EQ(GlobalAddAtom("BRISK"), app);  // names compare without case
    EXPECT_EQ(GlobalFindAtom("brisk"), app);
    EXPECT_EQ(atomName(app), "Brisk");  // the first spelling stays
    ASSERT_EQ(outstandingAtoms().size(), 1u);
    EXPECT_EQ(outstandingAtoms()[0].references, 2);

    EXPECT_EQ(GlobalDeleteAtom(app), 0);
    EXPECT_EQ(GlobalFindAtom("Brisk"), app);
    EXPECT_EQ(GlobalDeleteAtom(app), 0);
    EXPECT_EQ(GlobalFindAtom("Brisk"), 0);
    EXPECT_EQ(atomName(app), "");
    EXPECT_TRUE(outstandingAtoms().empty());
    EXPECT_EQ(GlobalDeleteAtom(app), app);  // not found: the atom comes back
}

TEST_F(AtomsTest, NamesThatCannotBeAtomsAreRefused) {
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    EXPECT_EQ(GlobalAddAtom(nullptr), 0);
    EXPECT_EQ(GlobalAddAtom(""), 0);
    EXPECT_EQ(GlobalAddAtom(tooLong.c_str()), 0);
    EXPECT_EQ(GlobalFindAtom(tooLong.c_str()), 0);
    const ATOM atom = GlobalAddAtom(longest.c_str());
    EXPECT_NE(atom, 0);
    EXPECT_EQ(atomName(atom), longest);
}

TEST_F(AtomsTest, GetAtomNameCutsToTheBufferAndAlwaysTerminates) {
    const ATOM atom = GlobalAddAtom("Topic");
    char buffer[8];
    struct Case {
        int16_t size;
        UINT length;
        const char* text;
    };
    for (const Case& c :
         {Case{8, 5, "Topic"}, Case{6, 5, "Topic"}, Case{5, 4, "Topi"}, Case{1, 0, ""}}) {
        SCOPED_TRACE(c.size);
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(GlobalGetAtomName(atom, buffer, c.size), c.length);
        EXPECT_STREQ(buffer, c.text);
    }
    EXPECT_EQ(GlobalGetAtomName(atom, buffer, 0), 0);
    EXPECT_EQ(GlobalGetAtomName(0xC123, buffer, sizeof buffer), 0);
}

TEST_F(AtomsTest, EveryAtomOfTheRangeCanBeHadAndNoMore) {
    std::vector<ATOM> atoms;
    for (int i = 0; i < 0x4000; ++i) {
        const ATOM atom = GlobalAddAtom(("name" + std::to_string(i)).c_str());
        ASSERT_GE(atom, 0xC000) << i;
        atoms.push_back(atom);
    }
    EXPECT_EQ(GlobalAddAtom("one too many"), 0);
    EXPECT_EQ(GlobalAddAtom("name7"), atoms[7]);  // an existing name still counts up

    // A deleted atom leaves a place the next new name takes.
    EXPECT_EQ(GlobalDeleteAtom(atoms[100]), 0);
    EXPECT_EQ(GlobalAddAtom("fresh"), atoms[100]);
    EXPECT_EQ(atomName(atoms[100]), "fresh");
}

TEST_F(AtomsTest, ANewAtomDoesNotReuseOneJustDeleted) {
    const ATOM first = GlobalAddAtom("first");
    ASSERT_EQ(GlobalDeleteAtom(first), 0);
    const ATOM second = GlobalAddAtom("second");
    EXPECT_NE(second, first);
    EXPECT_EQ(GlobalDeleteAtom(first), first);
    EXPECT_EQ(atomName(second), "second");
}

TEST_F(AtomsTest, ANewSystemStartsWithNoAtoms) {
    const ATOM atom = GlobalAddAtom("left over");
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    EXPECT_TRUE(outstandingAtoms().empty());
    EXPECT_EQ(GlobalFindAtom("left over"), 0);
    EXPECT_EQ(GlobalDeleteAtom(atom), atom);
}

}  // namespace
}  // namespace brisk::test
