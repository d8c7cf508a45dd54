// Why a port would not open, as the C interface keeps it (CommErrorText, CommErrorNumber)
// and as brisk prints it: a missing device, one the permissions refuse, a file that is no
// terminal, a device another program holds locked (named by its PID), a serial server that
// refuses the connection, and one that refuses a setting.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <brisklane/comm.h>
#include <brisklane/comm_routes.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "support/brisk_program.h"
#include "support/child_process.h"
#include "support/platform_fixture.h"
#include "support/pseudo_terminal.h"
#include "support/scratch_dir.h"
#include "support/ser2net_server.h"

namespace brisk::test {
namespace {

enum class Device { Missing, Refused, NotATerminal, Locked };

struct CauseCase {
    std::string name;
    Device device;
    std::string cause;  // "{pid}" stands for the locking program's process id
    int osError;
};

void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

// A program that holds a lock on `path` until it is ended.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        ::close(ready[1]);
        char taken = 'n';
        locked_ = ::read(ready[0], &taken, 1) == 1 && taken == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return pid_; }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

struct Cause {
    std::string text;
    int osError = -1;
};

// Opens COM1 on `path` in a child process (without root's privileges when asked: root may
// open anything) and brings back what the driver kept of the failure.
Cause causeOfOpening(const std::string& path, bool unprivileged) {
    int result[2];
    if (pipe(result) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        std::string report = "opened";
        if (MapCommToDevice(1, path.c_str()) && OpenComm("COM1", 64, 64) < 0) {
            report = std::to_string(CommErrorNumber(1)) + " " + CommErrorText(1);
        }
        if (::write(result[1], report.data(), report.size()) < 0) _exit(1);
        _exit(0);
    }
    ::close(result[1]);
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(result[0]);
    waitpid(child, nullptr, 0);
    const size_t space = report.find(' ');
    if (space == std::string::npos) return {report, -1};
    return {report.substr(space + 1), std::stoi(report.substr(0, space))};
}

class OpenCause : public PlatformTest, public ::testing::WithParamInterface<CauseCase> {
protected:
    // The device of the case, and the cause as it is to be told.
    std::string prepare(std::string& cause) {
        cause = GetParam().cause;
        switch (GetParam().device) {
            case Device::Missing:
                return "/dev/brisk-no-such-device";
            case Device::Refused:
                EXPECT_EQ(fchmod(terminal_.slave(), 0), 0);
                return terminal_.path();
            case Device::NotATerminal:
                return "/dev/null";
            case Device::Locked:
                holder_ = std::make_unique<LockHolder>(terminal_.path());
                EXPECT_TRUE(holder_->locked());
                cause.replace(cause.find("{pid}"), 5, std::to_string(holder_->pid()));
                return terminal_.path();
        }
        return "";
    }

    PseudoTerminal terminal_;
    std::unique_ptr<LockHolder> holder_;
};

TEST_P(OpenCause, IsKeptByTheDriverAndPrintedByBrisk) {
    std::string cause;
    const std::string path = prepare(cause);
    const bool unprivileged = GetParam().device == Device::Refused;

    const Cause kept = causeOfOpening(path, unprivileged);
    EXPECT_EQ(kept.text, cause);
    EXPECT_EQ(kept.osError, GetParam().osError);

    ChildOptions options;
    options.unprivileged = unprivileged;
    const ChildRun run =
        runChild({briskProgram(), "term", path}, {}, std::chrono::seconds(20), options);
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 3) << run.err;
    EXPECT_NE(run.err.find("cannot open COM1 " + path + ": " + cause + " ("), std::string::npos)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenCause,
    ::testing::Values(
        CauseCase{"Missing", Device::Missing, "open: no such file or directory", ENOENT},
        CauseCase{"Refused", Device::Refused, "open: permission denied", EACCES},
        CauseCase{"NotATerminal", Device::NotATerminal, "open: not a terminal device", ENOTTY},
        CauseCase{"Locked", Device::Locked, "lock: locked by another program (PID {pid})",
                  EWOULDBLOCK}),
    [](const auto& info) { return info.param.name; });

class NetworkCause : public PlatformTest {};

TEST_F(NetworkCause, AServerThatRefusesTheConnectionIsNamed) {
    const std::string address = "127.0.0.1:" + std::to_string(freeLoopbackPort());
    const std::string route = "tcp://" + address;
    const std::string cause = "connect to " + address + ": connection refused";
    char error[256];
    ASSERT_TRUE(MapCommToRoute(1, route.c_str(), error, sizeof error)) << error;
    EXPECT_LT(OpenComm("COM1", 64, 64), 0);
    EXPECT_EQ(std::string(CommErrorText(1)), cause);
    EXPECT_EQ(CommErrorNumber(1), ECONNREFUSED);

    const ChildRun run = runChild({briskProgram(), "term", route}, {}, std::chrono::seconds(20));
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 3) << run.err;
    EXPECT_NE(run.err.find(": " + cause + " ("), std::string::npos) << run.err;
}

// ser2net leaves one and a half stop bits unanswered, which refuses them.
TEST_F(NetworkCause, ASettingTheServerRefusesIsNamed) {
    PseudoTerminal terminal;
    ScratchDir folder;
    Ser2netServer server(terminal.path(), folder.file(""));
    ASSERT_TRUE(server.started());
    const std::string cause = "set the line: the server refused 1.5 stop bits (no answer)";
    char error[256];
    ASSERT_TRUE(MapCommToRoute(1, server.route().c_str(), error, sizeof error)) << error;
    const int16_t handle = OpenComm("COM1", 64, 64);
    ASSERT_GE(handle, 0) << CommErrorText(1);
    EXPECT_STREQ(CommErrorText(1), "");
    DCB dcb{};
    GetCommState(handle, &dcb);
    dcb.StopBits = ONE5STOPBITS;
    EXPECT_EQ(SetCommState(&dcb), IE_DEFAULT);
    EXPECT_EQ(std::string(CommErrorText(1)), cause);
    EXPECT_EQ(CommErrorNumber(1), 0);
    CloseComm(handle);

    // brisk takes 1.5 stop bits with 5 data bits only, as a UART sends them.
    const ChildRun run =
        runChild({briskProgram(), "term", server.route(), "-s", "1.5", "-d", "5"}, {},
                 std::chrono::seconds(20));
    ASSERT_TRUE(run.end.exited) << run.err;
    EXPECT_EQ(run.end.status, 3) << run.err;
    EXPECT_NE(run.err.find(": " + cause + " ("), std::string::npos) << run.err;
}

}  // namespace
}  // namespace brisk::test
