#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <functional>
#include <string>
#include <vector>

#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace brisk::test {
namespace {

class FaultsTest : public PlatformTest {
protected:
    struct Service {
        const char* name;
        Fault fault;
        std::function<bool()> succeeds;  // one call of the service
    };

    // Each service that a switch can fail, called the way the library calls it.
    std::vector<Service> services() {
        const std::string data = dir.write("data", std::string(1024, 'a'));
        const std::string made = dir.file("made");
        const HFILE reading = _lopen(data.c_str(), OF_READ);
        const HFILE writing = _lcreat(dir.file("written").c_str(), FILE_ATTR_NORMAL);
        return {
            {"GlobalAddAtom", Fault::AddAtom, [] { return GlobalAddAtom("atom") != 0; }},
            {"GlobalAlloc", Fault::GlobalAlloc, [] { return GlobalAlloc(GMEM_DDESHARE, 8) != 0; }},
            {"GlobalLock", Fault::GlobalLock,
             [block = GlobalAlloc(GMEM_MOVEABLE, 8)] { return GlobalLock(block) != nullptr; }},
            {"_lopen", Fault::FileOpen,
             [data] {
                 const HFILE file = _lopen(data.c_str(), OF_READ);
                 _lclose(file);
                 return file != HFILE_ERROR;
             }},
            {"_lcreat", Fault::FileCreate,
             [made] {
                 const HFILE file = _lcreat(made.c_str(), FILE_ATTR_NORMAL);
                 _lclose(file);
                 return file != HFILE_ERROR;
             }},
            {"_lread", Fault::FileRead,
             [reading] {
                 char byte;
                 return _lread(reading, &byte, 1) == 1;
             }},
            {"_lwrite", Fault::FileWrite, [writing] { return _lwrite(writing, "x", 1) == 1; }},
            {"_llseek", Fault::FileSeek,
             [reading] { return _llseek(reading, 1, SEEK_FROM_CURRENT) > 0; }},
            {"_lclose", Fault::FileClose,
             [toClose = openedFiles(data)]() mutable {
                 const HFILE file = toClose.back();
                 toClose.pop_back();
                 return _lclose(file) == 0;
             }},
        };
    }

    // Opened before any switch is set, so that closing does not depend on opening.
    static std::vector<HFILE> openedFiles(const std::string& path) {
        std::vector<HFILE> files(32);
        for (HFILE& file : files) file = _lopen(path.c_str(), OF_READ);
        return files;
    }

    // The outcome of `calls` calls of the service.
    static std::vector<bool> run(const Service& service, int calls) {
        std::vector<bool> outcomes;
        for (int i = 0; i < calls; ++i) outcomes.push_back(service.succeeds());
        return outcomes;
    }

    ScratchDir dir;
};

TEST_F(FaultsTest, EachSwitchFailsItsServiceForTheCallsAskedAndThenLetsItWork) {
    using Outcomes = std::vector<bool>;
    for (const Service& service : services()) {
        SCOPED_TRACE(service.name);
        EXPECT_EQ(run(service, 2), (Outcomes{true, true}));

        injectFault(service.fault);
        EXPECT_EQ(run(service, 2), (Outcomes{false, true}));

        injectFault(service.fault, 2);
        EXPECT_EQ(run(service, 3), (Outcomes{false, false, true}));

        injectFaultAfter(service.fault, 2);
        EXPECT_EQ(run(service, 4), (Outcomes{true, true, false, true}));

        injectFaultAfter(service.fault, 1, 2);
        EXPECT_EQ(run(service, 4), (Outcomes{true, false, false, true}));

        injectFault(service.fault, -1);
        EXPECT_EQ(run(service, 5), (Outcomes{false, false, false, false, false}));
        clearFaults();
        EXPECT_EQ(run(service, 1), (Outcomes{true}));
    }
}

TEST_F(FaultsTest, ASwitchFailsOnlyItsOwnService) {
    const std::vector<Service> all = services();
    for (const Service& failing : all) {
        SCOPED_TRACE(failing.name);
        injectFault(failing.fault, -1);
        for (const Service& other : all) {
            if (other.fault == failing.fault) continue;
            EXPECT_TRUE(other.succeeds()) << other.name;
        }
        clearFaults();
    }
}

TEST_F(FaultsTest, ANewSystemClearsEverySwitch) {
    for (const Service& service : services()) injectFault(service.fault, -1);
    PlatformConfig config;
    config.clock = ClockKind::Virtual;
    platformStart(config);
    for (const Service& service : services()) {
        SCOPED_TRACE(service.name);
        EXPECT_TRUE(service.succeeds());
    }
}

TEST_F(FaultsTest, AFailedReadWriteOrSeekLeavesTheFileAsItWas) {
    const HFILE file = _lopen(dir.write("kept", "abcdefgh").c_str(), OF_READWRITE);
    char bytes[4] = {};
    ASSERT_EQ(_lread(file, bytes, 2), 2u);
    injectFault(Fault::FileRead);
    EXPECT_EQ(_lread(file, bytes, 2), 0xFFFFu);
    injectFault(Fault::FileWrite);
    EXPECT_EQ(_lwrite(file, "XY", 2), 0xFFFFu);
    injectFault(Fault::FileSeek);
    EXPECT_EQ(_llseek(file, 0, SEEK_FROM_END), HFILE_ERROR);
    ASSERT_EQ(_lread(file, bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "cd");
    _lclose(file);
    EXPECT_EQ(dir.read("kept"), "abcdefgh");
}

}  // namespace
}  // namespace brisk::test
