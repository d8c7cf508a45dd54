// How a refused setting of a serial server is named in the port's failure cause.
#include <gtest/gtest.h>

#include "platform/comm/net/com_port_session.h"

namespace brisk::platform::net {
namespace {

TEST(SettingText, NamesEachSettingAsAPersonSaysIt) {
    struct Case {
        Setting setting;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {Setting::BaudRate, 57600, "57600 bits per second"},
        {Setting::DataSize, 7, "7 data bits"},
        {Setting::Parity, 1, "no parity"},
        {Setting::Parity, 3, "even parity"},
        {Setting::Parity, 5, "space parity"},
        {Setting::StopSize, 1, "1 stop bit"},
        {Setting::StopSize, 3, "1.5 stop bits"},
        {Setting::Flow, 3, "RTS/CTS flow control"},
        {Setting::Parity, 9, "setting 2 value 9"},  // a value of no name: as it came
    };
    for (const Case& c : cases) EXPECT_EQ(settingText(c.setting, c.value), c.text) << c.text;
}

}  // namespace
}  // namespace brisk::platform::net
