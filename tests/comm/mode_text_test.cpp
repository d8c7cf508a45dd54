// BuildCommDCB's mode texts and the two forms of the BaudRate field.
#include <cstring>

#include "comm_test_support.h"

namespace brisk::test {
namespace {

class ModeTextTest : public CommTest {};

struct Good {
    const char* text;
    BYTE id;
    WORD baudField;
    BYTE parity;
    BYTE byteSize;
    BYTE stopBits;
};

TEST_F(ModeTextTest, FillsTheDeviceRateAndFramingAndLeavesTheRestAlone) {
    const Good cases[] = {
        {"COM1:9600,n,8,1", 0, 9600, NOPARITY, 8, ONESTOPBIT},
        {"COM2:256000,e,7,1.5", 1, CBR_256000, EVENPARITY, 7, ONE5STOPBITS},
        {"com4:110,O,5,2", 3, 110, ODDPARITY, 5, TWOSTOPBITS},
        {"COM3:128000,m,8,1", 2, CBR_128000, MARKPARITY, 8, ONESTOPBIT},
        {"COM1:57600,S,6,1", 0, 57600, SPACEPARITY, 6, ONESTOPBIT},
        {"COM2: 19200, n, 8, 1", 1, 19200, NOPARITY, 8, ONESTOPBIT},
    };
    for (const Good& c : cases) {
        DCB dcb{};
        dcb.XonLim = 77;
        dcb.fOutX = 1;
        dcb.EofChar = 0x1A;
        ASSERT_EQ(BuildCommDCB(c.text, &dcb), 0) << c.text;
        EXPECT_EQ(dcb.Id, c.id) << c.text;
        EXPECT_EQ(dcb.BaudRate, c.baudField) << c.text;
        EXPECT_EQ(dcb.Parity, c.parity) << c.text;
        EXPECT_EQ(dcb.ByteSize, c.byteSize) << c.text;
        EXPECT_EQ(dcb.StopBits, c.stopBits) << c.text;
        EXPECT_EQ(dcb.fBinary, 1) << c.text;
        EXPECT_EQ(dcb.XonChar, 0x11) << c.text;
        EXPECT_EQ(dcb.XoffChar, 0x13) << c.text;
        EXPECT_EQ(dcb.XonLim, 77) << c.text;
        EXPECT_EQ(dcb.fOutX, 1) << c.text;
        EXPECT_EQ(dcb.EofChar, 0x1A) << c.text;
    }
}

TEST_F(ModeTextTest, ATextItCannotReadFailsWithTheBlockUnchanged) {
    const char* const cases[] = {
        "",
        "COM1",
        "COM1:",
        "COM5:9600,n,8,1",
        "COM0:9600,n,8,1",
        "LPT1:9600,n,8,1",
        "COM1:9600,x,8,1",
        "COM1:9600,n,9,1",
        "COM1:9600,n,4,1",
        "COM1:9600,n,8,3",
        "COM1:9600,n,8,1.2",
        "COM1:9600,n,8,1 .5",
        "COM1:9600,n,8",
        "COM1:9600,n,8,1,x",
        "COM1:0,n,8,1",
        "COM1:65300,n,8,1",  // neither a rate the field holds nor one with a code
        "COM1:76800,n,8,1",
        "COM1:-9600,n,8,1",
    };
    for (const char* text : cases) {
        DCB dcb;
        std::memset(&dcb, 0xA5, sizeof dcb);
        DCB before;
        std::memcpy(&before, &dcb, sizeof dcb);
        EXPECT_EQ(BuildCommDCB(text, &dcb), -1) << text;
        EXPECT_EQ(std::memcmp(&dcb, &before, sizeof dcb), 0) << text;
    }
}

TEST_F(ModeTextTest, RatesAboveTheFieldTravelAsCodesAndComeBackAsRates) {
    const std::pair<uint32_t, WORD> cases[] = {
        {110, 110},           {9600, 9600},         {65279, 65279},         {65280, 0},
        {65535, 0},           {76800, 0},           {115200, CBR_115200},   {128000, CBR_128000},
        {256000, CBR_256000}, {921600, CBR_921600}, {4000000, CBR_4000000}, {0, 0},
    };
    for (const auto& [rate, field] : cases) {
        EXPECT_EQ(CommBaudField(rate), field) << rate;
        if (field != 0) {
            EXPECT_EQ(CommBaudRate(field), rate) << rate;
        }
    }
    EXPECT_EQ(CommBaudRate(0), 0u);
    EXPECT_EQ(CommBaudRate(0xFF00), 0u);
    EXPECT_EQ(CommBaudRate(0xFF22), 0u);
}

}  // namespace
}  // namespace brisk::test
