// The monitor list scrolled by hand on the X display: its scroll bars' arrows, thumb and
// page areas, and the wheel; checked by where the program says its list stands and by
// screenshots.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sstream>

#include "x11/app_process.h"
#include "x11/x11_fixture.h"

namespace brisk::test {
namespace {

// The monitor of 63 lines, 24 in view (the list is 402 high: its border, 24 lines of 16,
// the horizontal bar): the view's top goes from 0 to 39. In the list, 475 wide with a
// border of 1, the vertical bar is at x 458..473 along y 1..384 (its arrows 16 long, a
// thumb of 16 on a travel of 336); the horizontal bar at y 385..400.
constexpr int kMoreLines = 60;
constexpr int kListX = 12, kListY = 8;
constexpr int kBarX = 466;
constexpr int kDownArrowY = 377;
constexpr int kThumbAtTopY = 25;
constexpr int kRightArrowX = 450, kHorizontalBarY = 393;

// What the program says of its list: "top left" lines on a pipe.
class ScrollReports {
public:
    ScrollReports() {
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~ScrollReports() {
        for (const int fd : fds_) {
            if (fd >= 0) close(fd);
        }
    }
    int writeEnd() const { return fds_[1]; }

    // Waits until the list stands at (top, left); false when it does not within `limit`.
    bool waitFor(int top, int left, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!(top_ == top && left_ == left)) {
            const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left_ms.count() <= 0) return false;
            pollfd p{fds_[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left_ms.count())) <= 0) continue;
            char buffer[256];
            const ssize_t got = read(fds_[0], buffer, sizeof buffer);
            if (got <= 0) return false;
            pending_.append(buffer, static_cast<size_t>(got));
            size_t newline;
            while ((newline = pending_.find('\n')) != std::string::npos) {
                std::istringstream(pending_.substr(0, newline)) >> top_ >> left_;
                pending_.erase(0, newline + 1);
            }
        }
        return true;
    }
    int top() const { return top_; }
    int left() const { return left_; }

private:
    int fds_[2];
    std::string pending_;
    int top_ = -1, left_ = -1;
};

class MonitorScrollingTest : public X11DesktopTest {
protected:
    // A point of the monitor list on the screen.
    Point inList(const XWindowInfo& main, int x, int y) const {
        return Point{main.x + kListX + x, main.y + kListY + y};
    }
    ScrollReports reports_;
};

TEST_F(MonitorScrollingTest, TwoQuickClicksOnTheDownArrowScrollTwoLinesAndAskNothing) {
    AppProcess app([&] { return monitorProgram(kMoreLines, reports_.writeEnd()); });
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(reports_.waitFor(0, 0));
    screenshotWhen([&](const Screenshot& s) {
        return verticalBarShown(s, *main);
    }).save(screenshotPath("monitor_scroll_bars"), client_.windows());

    const Point arrow = inList(*main, kBarX, kDownArrowY);
    client_.click(arrow.x, arrow.y);
    client_.click(arrow.x, arrow.y);  // within the double-click time
    EXPECT_TRUE(reports_.waitFor(2, 0)) << "top " << reports_.top();
    EXPECT_FALSE(client_.waitForWindow(kBoxCaption, 1s)) << "the arrow's clicks asked to reset";
    saveScreen("monitor_scrolled_two_lines");
    EXPECT_TRUE(app.running());
}

TEST_F(MonitorScrollingTest, AHeldArrowRepeatsToTheEndAndTheKeysPage) {
    AppProcess app([&] { return monitorProgram(kMoreLines, reports_.writeEnd()); });
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(reports_.waitFor(0, 0));
    screenshotWhen([&](const Screenshot& s) { return verticalBarShown(s, *main); });

    // Held: a line at once, then after a pause a line every 50 ms, to the end.
    const Point arrow = inList(*main, kBarX, kDownArrowY);
    client_.press(arrow.x, arrow.y);
    EXPECT_TRUE(reports_.waitFor(39, 0, 10s)) << "top " << reports_.top();
    saveScreen("monitor_held_arrow_at_the_end");
    client_.release();

    // The list has the focus from the click on a line: PageUp moves the selection and the
    // view a page up.
    const Point line = inList(*main, 100, 1 + 10 * 16 + 8);
    client_.click(line.x, line.y);  // line 49 of 63
    client_.key(0xff55);            // Page Up: 23 lines up, line 26, at the top
    EXPECT_TRUE(reports_.waitFor(26, 0)) << "top " << reports_.top();
    client_.key(0xff57);  // End
    EXPECT_TRUE(reports_.waitFor(39, 0)) << "top " << reports_.top();
    EXPECT_FALSE(client_.waitForWindow(kBoxCaption, 0ms));
}

TEST_F(MonitorScrollingTest, TheThumbFollowsADragTheWheelScrollsAndTheSideArrowMovesTheText) {
    AppProcess app([&] { return monitorProgram(kMoreLines, reports_.writeEnd()); });
    const std::optional<XWindowInfo> main = client_.waitForWindow(kMainTitle);
    ASSERT_TRUE(main) << "no main window";
    ASSERT_TRUE(reports_.waitFor(0, 0));
    const Screenshot before =
        screenshotWhen([&](const Screenshot& s) { return verticalBarShown(s, *main); });

    // Half the thumb's travel (168 of 336) is half the way: line 20 (of 0..39) at the top.
    const Point thumb = inList(*main, kBarX, kThumbAtTopY);
    client_.press(thumb.x, thumb.y);
    for (int step = 1; step <= 4; ++step) client_.moveTo(thumb.x, thumb.y + 42 * step);
    EXPECT_TRUE(reports_.waitFor(20, 0)) << "top " << reports_.top();
    client_.release();
    const Screenshot dragged = screenshotWhen([&](const Screenshot& s) {
        return !s.sameArea(before, main->x + 20, main->y + 20, 400, 300);
    });
    dragged.save(screenshotPath("monitor_thumb_dragged"), client_.windows());
    EXPECT_FALSE(dragged.sameArea(before, main->x + 20, main->y + 20, 400, 300));

    // Two notches down: six lines; one up: three back.
    const Point middle = inList(*main, 200, 200);
    client_.wheel(middle.x, middle.y, false);
    client_.wheel(middle.x, middle.y, false);
    EXPECT_TRUE(reports_.waitFor(26, 0)) << "top " << reports_.top();
    client_.wheel(middle.x, middle.y, true);
    EXPECT_TRUE(reports_.waitFor(23, 0)) << "top " << reports_.top();

    // The horizontal bar's right arrow: the text moves a character to the left.
    const Screenshot unmoved = screenshotWhen([&](const Screenshot& s) {
        return !s.sameArea(dragged, main->x + 20, main->y + 20, 400, 300);
    });
    const Point right = inList(*main, kRightArrowX, kHorizontalBarY);
    client_.click(right.x, right.y);
    EXPECT_TRUE(reports_.waitFor(23, 8)) << "left " << reports_.left();
    screenshotWhen([&](const Screenshot& s) {
        return !s.sameArea(unmoved, main->x + 20, main->y + 20, 400, 300);
    }).save(screenshotPath("monitor_scrolled_sideways"), client_.windows());
    EXPECT_FALSE(client_.waitForWindow(kBoxCaption, 0ms));
}

}  // namespace
}  // namespace brisk::test
