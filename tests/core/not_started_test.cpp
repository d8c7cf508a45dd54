// The started test and the not-started reply of the functions that apply it.
#include <brisklane/comm.h>

#include "library/ports/line_errors.h"
#include "support/library_fixture.h"

namespace brisk::test {
namespace {

struct StartedTestCase {
    const char* name;
    int16_t (*call)();
};

void PrintTo(const StartedTestCase& c, std::ostream* out) { *out << c.name; }

const StartedTestCase kCases[] = {
    {"SERIALOPENPORT", [] { return SERIALOPENPORT(1, 0, 0, 9600, 8, 1, "N", ""); }},
    {"SERIALERRORON", [] { return SERIALERRORON(); }},
    {"SERIALERROROFF", [] { return SERIALERROROFF(); }},
    {"SERIALDISPLAYERRORS", [] { return SERIALDISPLAYERRORS(); }},
};

class NotStartedTest : public LibraryTest, public ::testing::WithParamInterface<StartedTestCase> {
protected:
    void expectNothingChanged() {
        EXPECT_EQ(lineErrors().errorCounting, 0);
        EXPECT_EQ(findDialog("ERROR_COUNT"), 0);
        // COM1 was not opened.
        const int16_t com1 = OpenComm("COM1", 64, 64);
        EXPECT_GE(com1, 0);
        CloseComm(com1);
    }
};

TEST_P(NotStartedTest, BeforeAnyStartUpRepliesSilently) {
    EXPECT_EQ(GetParam().call(), -1);
    EXPECT_TRUE(boxes().empty());
    expectNothingChanged();
}

TEST_P(NotStartedTest, AfterAMonitorRunTheReplyShowsItsBoxWithoutOwner) {
    ASSERT_EQ(SERIALSTARTUPHWND(1, 0, 0), 1);
    SERIALSHUTDOWN();
    EXPECT_EQ(GetParam().call(), -1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "DLL not started (correctly)!");
    EXPECT_EQ(boxes()[0].caption, "Brisklane");
    EXPECT_EQ(boxes()[0].style, MB_ICONHAND);
    EXPECT_EQ(boxes()[0].owner, 0);
    expectNothingChanged();
}

TEST_P(NotStartedTest, AfterASilentRunTheReplyIsSilent) {
    ASSERT_EQ(SERIALSTARTUPHWND(0, 0, 0), 1);
    SERIALSHUTDOWN();
    EXPECT_EQ(GetParam().call(), -1);
    EXPECT_TRUE(boxes().empty());
    expectNothingChanged();
}

using WithoutStartedTest = LibraryTest;

TEST_F(WithoutStartedTest, TheOtherFunctionsActBeforeStartUp) {
    const int16_t com1 = OpenComm("COM1", 256, 256);
    ASSERT_EQ(com1, 0);
    EXPECT_EQ(SERIALSEND(com1, "abc", 3), 3);
    char portText[8];
    char buffer[8];
    EXPECT_EQ(SERIALRECEIVE(portText, buffer, 8), 0);
    EXPECT_STREQ(portText, "-1");
    EXPECT_EQ(SERIALRECEIVEHWND(buffer, 8), 0);
    EXPECT_EQ(SERIALNOTIFICATION(com1, 3), 1);
    EXPECT_EQ(SERIALCLOSEPORT(com1), 0);
    EXPECT_EQ(SERIALSHUTDOWN(), 1);
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(StartedFunctions, NotStartedTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brisk::test
