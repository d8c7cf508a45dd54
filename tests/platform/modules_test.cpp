#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/platform_fixture.h"

namespace brisk::test {
namespace {

// What the entries of the probe modules were called with, in order: "<probe> reset",
// "<probe> load <instance>", "<probe> WEP <reason>".
std::vector<std::string>& calls() {
    static std::vector<std::string> theCalls;
    return theCalls;
}

// A module of its own for each test: the registry lives as long as the process.
template <int N>
struct Probe {
    static inline int data = 0;  // the module's data; 7 at load
    static inline int16_t loadResult = 1;

    static void reset() {
        data = 7;
        calls().push_back(std::to_string(N) + " reset");
    }
    static int16_t load(HINSTANCE instance) {
        calls().push_back(std::to_string(N) + " load " + std::to_string(instance));
        return loadResult;
    }
    static int16_t unload(int16_t reason) {
        calls().push_back(std::to_string(N) + " WEP " + std::to_string(reason));
        return 1;
    }
    static HINSTANCE enrol(const char* name) {
        return RegisterModule(name, &load, &unload, &reset);
    }
};

// Registered while the program loads, before any system is started, as a library does.
const HINSTANCE earlyInstance = Probe<8>::enrol("EarlyProbe");

class ModulesTest : public PlatformTest {
protected:
    // The calls made to the given probes since the test began (modules of tests run before
    // in this process are loaded again at every start as well).
    std::vector<std::string> callsOf(std::initializer_list<char> probes) const {
        std::vector<std::string> result;
        for (size_t i = mark_; i < calls().size(); ++i) {
            const std::string& call = calls()[i];
            if (std::find(probes.begin(), probes.end(), call[0]) != probes.end()) {
                result.push_back(call);
            }
        }
        return result;
    }

    void restart() {
        PlatformConfig config;
        config.clock = ClockKind::Virtual;
        platformStart(config);
    }

private:
    size_t mark_ = calls().size();
};

TEST_F(ModulesTest, AModuleIsLoadedAtRegistrationAndFreshlyAgainInEveryNewSystem) {
    const HINSTANCE instance = Probe<1>::enrol("ProbeOne");
    ASSERT_NE(instance, 0);
    const std::string load = "1 load " + std::to_string(instance);
    EXPECT_EQ(callsOf({'1'}), (std::vector<std::string>{"1 reset", load}));
    EXPECT_EQ(GetModuleHandle("PROBEONE"), instance);

    Probe<1>::data = 99;  // the module's state moves on during a run
    restart();
    EXPECT_EQ(Probe<1>::data, 7);
    EXPECT_EQ(callsOf({'1'}),
              (std::vector<std::string>{"1 reset", load, "1 WEP 0", "1 reset", load}));
    EXPECT_EQ(GetModuleHandle("ProbeOne"), instance);

    platformStop();
    platformStop();  // a stopped system unloads nothing more
    EXPECT_EQ(callsOf({'1'}).back(), "1 WEP 0");
    EXPECT_EQ(callsOf({'1'}).size(), 6u);
}

TEST_F(ModulesTest, AModuleRegisteredWhileTheProgramLoadsIsLoadedAtOnce) {
    ASSERT_NE(earlyInstance, 0);
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(calls()[0], "8 reset");
    EXPECT_EQ(calls()[1], "8 load " + std::to_string(earlyInstance));
    EXPECT_EQ(GetModuleHandle("earlyprobe"), earlyInstance);
}

TEST_F(ModulesTest, AModuleWhoseLoadFailsGetsNoWepAndIsTriedAgain) {
    Probe<2>::loadResult = 0;
    const HINSTANCE instance = Probe<2>::enrol("ProbeTwo");
    restart();
    const std::string load = "2 load " + std::to_string(instance);
    EXPECT_EQ(callsOf({'2'}), (std::vector<std::string>{"2 reset", load, "2 reset", load}));
}

TEST_F(ModulesTest, ModulesLoadInTheOrderTheyCameAndUnloadTheOtherWay) {
    const std::string first = "3 load " + std::to_string(Probe<3>::enrol("ProbeThree"));
    const std::string second = "4 load " + std::to_string(Probe<4>::enrol("ProbeFour"));
    restart();
    EXPECT_EQ(callsOf({'3', '4'}),
              (std::vector<std::string>{"3 reset", first, "4 reset", second, "4 WEP 0", "3 WEP 0",
                                        "3 reset", first, "4 reset", second}));
}

TEST_F(ModulesTest, RegisteringAKnownNameAgainReplacesThatModule) {
    const HINSTANCE instance = Probe<5>::enrol("ProbeFive");
    EXPECT_EQ(Probe<6>::enrol("probefive"), instance);
    EXPECT_EQ(GetModuleHandle("ProbeFive"), instance);
    restart();
    const std::string load = " load " + std::to_string(instance);
    EXPECT_EQ(callsOf({'5', '6'}),
              (std::vector<std::string>{"5 reset", "5" + load, "5 WEP 0", "6 reset", "6" + load,
                                        "6 WEP 0", "6 reset", "6" + load}));
}

TEST_F(ModulesTest, ANameIsNeeded) {
    EXPECT_EQ(Probe<7>::enrol(nullptr), 0);
    EXPECT_EQ(Probe<7>::enrol(""), 0);
    EXPECT_EQ(GetModuleHandle(nullptr), 0);
    EXPECT_EQ(GetModuleHandle("NoSuchModule"), 0);
    EXPECT_TRUE(callsOf({'7'}).empty());
}

}  // namespace
}  // namespace brisk::test
