// brisk send --protocol kermit into U-Boot's loadb, under qemu, in real time; U-Boot's own
// crc32 of what it loaded against the file's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/uboot_machine.h"

namespace brisk::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLoadAddress = "0x40200000";

std::string pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 167 + i / 509) & 0xFF);
    return data;
}

// CRC-32 as U-Boot's crc32 command prints it (the zlib one, reflected 0xEDB88320).
uint32_t crc32Of(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

class UbootLoadb : public ::testing::TestWithParam<size_t> {};

TEST_P(UbootLoadb, WhatItLoadedHasTheFilesCrc) {
    if (!UbootMachine::available()) GTEST_SKIP() << "qemu-system-arm or u-boot-qemu missing";
    ScratchDir dir;
    const std::string data = pattern(GetParam());
    const std::string file = dir.write("image.bin", data);
    UbootMachine machine;
    ASSERT_FALSE(machine.line().empty()) << "qemu made no serial line";
    ASSERT_TRUE(machine.reachPrompt(60s)) << "no U-Boot prompt";
    const std::string ready = machine.command(std::string("loadb ") + kLoadAddress, "bps...", 10s);
    ASSERT_NE(ready.find("Ready for binary (kermit) download"), std::string::npos) << ready;
    const ChildRun run = runChild({briskProgram(), "send", "--protocol", "kermit", "-b", "115200",
                                   machine.line(), file},
                                  {}, 120s);
    EXPECT_TRUE(run.end.exited && run.end.status == 0) << run.out << run.err;
    EXPECT_NE(run.out.find("result 1: file sent"), std::string::npos) << run.out;
    char sum[64];
    std::snprintf(sum, sizeof sum, "crc32 %s %zx", kLoadAddress, data.size());
    const std::string answer = machine.command(sum, "==> ", 10s) + machine.command("", "=> ", 5s);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08x", crc32Of(data));
    EXPECT_NE(answer.find(std::string("==> ") + expected), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(Sizes, UbootLoadb, ::testing::Values(1, 1000, 150000));

}  // namespace
}  // namespace brisk::test
