// The present schedule against drivers whose presents wait differently, on a made-up clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sdl/frame_pacer.h"

namespace contrail {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;

// A window on a made-up clock: each frame's work takes `work`, and its present returns at the
// display's next refresh (every `refresh`; zero: at once, as when nothing waits).
struct Driver {
    Clock::time_point t{};
    microseconds work{3000}, refresh{0};
    std::vector<Clock::time_point> presents;

    FramePacer pacer{60, [this] { return t; },
                     [this](Clock::time_point until) {
                         if (until > t) t = until;
                     }};

    void frame(microseconds extra = microseconds{0}) {
        t += work + extra;
        if (refresh.count() > 0) {
            auto since = t.time_since_epoch() % refresh;
            if (since.count() != 0) t += refresh - since;
        }
        presents.push_back(t);
        pacer.presented();
    }
    // Presents in the last whole second, and the intervals between all of them (in us).
    std::vector<double> intervals() const {
        std::vector<double> out;
        for (std::size_t i = 1; i < presents.size(); ++i)
            out.push_back(
                std::chrono::duration<double, std::micro>(presents[i] - presents[i - 1]).count());
        return out;
    }
};

struct DriverCase {
    const char* what;
    int refreshMicros;  // 0: the present does not wait
};

class FramePacerTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(FramePacerTest, PresentsSixtyTimesASecondWhateverThePresentWaitsFor) {
    Driver d;
    d.refresh = microseconds{GetParam().refreshMicros};
    for (int i = 0; i < 600; ++i) d.frame();
    // Ten seconds of frames take ten seconds, to within one frame.
    double seconds = std::chrono::duration<double>(d.presents.back() - d.presents.front()).count();
    EXPECT_NEAR(seconds, 599.0 / 60, 1.0 / 60);
    double longest = 0;
    for (double us : d.intervals()) longest = std::max(longest, us);
    // No present waits more than the frame plus one refresh of the display.
    EXPECT_LE(longest, 16667 + GetParam().refreshMicros + 1);
}

INSTANTIATE_TEST_SUITE_P(Drivers, FramePacerTest,
                         ::testing::Values(DriverCase{"no_wait", 0}, DriverCase{"vsync_60", 16667},
                                           DriverCase{"vsync_144", 6944},
                                           DriverCase{"vsync_75", 13333}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(FramePacer, WithoutWaitingPresentsEveryFrameExactly) {
    Driver d;
    for (int i = 0; i < 120; ++i) d.frame();
    std::vector<double> iv = d.intervals();
    for (std::size_t i = 1; i < iv.size(); ++i) EXPECT_NEAR(iv[i], 16666.7, 1.0) << "frame " << i;
}

TEST(FramePacer, AFrameThatRunsLateIsMadeUpByTheFramesAfterIt) {
    for (int lateMicros : {5000, 30000}) {  // part of a frame, nearly two frames
        Driver d;
        for (int i = 0; i < 10; ++i) d.frame();
        d.frame(microseconds{lateMicros});  // this frame's work runs late
        for (int i = 0; i < 10; ++i) d.frame();
        // The schedule holds: twenty frames take twenty frames' time.
        double seconds =
            std::chrono::duration<double>(d.presents.back() - d.presents.front()).count();
        EXPECT_NEAR(seconds, 20.0 / 60, 1e-6) << lateMicros << " us late";
    }
}

TEST(FramePacer, AfterAStallFramesAreNotHurried) {
    Driver d;
    for (int i = 0; i < 10; ++i) d.frame();
    d.frame(microseconds{200000});  // a fifth of a second lost
    for (int i = 0; i < 6; ++i) d.frame();
    // The next frame starts at once; from then on the schedule runs from the stall, with no
    // burst of frames to win the lost time back.
    std::vector<double> iv = d.intervals();
    for (std::size_t i = iv.size() - 5; i < iv.size(); ++i)
        EXPECT_NEAR(iv[i], 16666.7, 1.0) << "a frame after the stall came early";
}

TEST(FramePacer, AVsyncThatAlreadyWaitsIsNotWaitedTwice) {
    Driver d;
    d.refresh = microseconds{16667};
    d.work = microseconds{12000};  // most of a frame's work
    for (int i = 0; i < 120; ++i) d.frame();
    std::vector<double> iv = d.intervals();
    for (std::size_t i = 1; i < iv.size(); ++i) EXPECT_LT(iv[i], 2 * 16667) << "frame " << i;
}

}  // namespace
}  // namespace contrail
