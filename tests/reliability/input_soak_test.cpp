// The real demo under a long, seeded random mix of mouse and keyboard input: presses and releases
// of all three buttons, motions inside and outside the window, fast and slow drags across the
// +-180 degree wraps and through the glare band, and keys other than Esc. Throughout, the demo
// must keep running and keep drawing what the view shows, and its resident memory must stay
// bounded; Esc must then end it with exit code 0.
//
// The window is full screen at the root's corner, where the X server clamps the pointer to the
// screen: GLUT never reports x = -1 there, only 0. Halfway through, the test therefore moves the
// window 16 pixels right and down, so that positions left of and above it exist, and checks that
// x = -1 now ends a drag while y = -1 does not.

#include "demo_checks.h"
#include "earth_view.h"
#include "input_script.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <thread>

namespace {

constexpr uint64_t InputSeed = 0x50a4;
// Powers of two, so that the script can drive the view into a known state (ResetView).
constexpr int ScreenSide = 512;
constexpr int WarmUpEvents = 600;
constexpr int RoundsPerPlacement = 6;
constexpr int EventsPerRound = 450;
constexpr int MovedBy = 16;
// A batch of a random mix takes some seconds; one still running after this is stuck.
constexpr auto XdotoolTimeout = 120s;
// The demo allocates nothing per event or per frame: the drag callbacks only do arithmetic, and
// a frame replays display lists; what the libraries keep (Xlib's event queue, the renderer's
// caches) fills up during the warm-up. glibc, though, raises its mmap threshold whenever a large
// mapped block is freed, after which the renderer's buffers of about 1 MiB come from the heap:
// steps of 1 MiB that stop after some minutes. The demo therefore runs with the threshold pinned
// at glibc's default, which leaves its resident size flat to within a few pages here. 512 KiB
// leaves room for those, yet a leak of 100 bytes per input event over this run would exceed it.
constexpr long ResidentGrowthLimitKb = 512;
constexpr char PinnedMmapThreshold[] = "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072";

struct TEdgeProbe {
  const char *What;
  int OutsideX, OutsideY; // window coordinates the drag passes through
  bool DragGoesOn;        // whether motions after it still turn the view
};

class EarthDemoSoak : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Ready()) << Server.Error(); }

  // Sends batch as the step named, and fails at once, naming the step, when the demo ends on the
  // way: nothing in the input may end it.
  void Send(const TInputBatch &batch, const std::string &step) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), batch.Args.begin(), batch.Args.end());
    TProcess xdotool(command, "/", Server.Name());
    const auto deadline = std::chrono::steady_clock::now() + XdotoolTimeout;
    while (!xdotool.WaitForExit(50ms) && Demo->Running() &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_TRUE(Demo->Running()) << "the demo ended during " << step << ", " << EventsSent
                                 << " input events before it: " << Demo->Outcome()
                                 << "\nits standard output: " << Demo->Stdout()
                                 << "\nits standard error: " << Demo->Stderr();
    EXPECT_EQ(xdotool.Outcome(), "exit code 0") << "xdotool, during " << step;
    EventsSent += batch.Events;
  }

  // The picture once the demo has drawn what the input just sent asked for.
  TPicture Settled() {
    std::this_thread::sleep_for(300ms);
    return Server.SettledPicture([](const TPicture &) { return true; });
  }

  // From the known view, a short left drag must change the picture: the demo still draws.
  void ExpectDragRedraws(TInputScript &script, const std::string &when) {
    ASSERT_NO_FATAL_FAILURE(Send(script.ResetView(), "the reset of the view " + when));
    const TPicture before = Settled();
    ASSERT_NO_FATAL_FAILURE(
        Send(script.Drag({{100, 100}, {110, 104}, {120, 108}}), "the short drag " + when));
    const TPicture after = Settled();
    EXPECT_GT(CountDifferentPixels(before, after), 0) << "a drag did not turn the view " << when;
    SaveShotIfFailed(after, "soak-no-redraw");
  }

  void ExpectEdgeBehaviour(TInputScript &script, const TEdgeProbe &probe) {
    const std::string step = std::string("the drag through ") + probe.What;
    ASSERT_NO_FATAL_FAILURE(Send(script.ResetView(), "the reset of the view before " + step));
    ASSERT_NO_FATAL_FAILURE(Send(script.LeftPressAt(100, 200), step));
    ASSERT_NO_FATAL_FAILURE(Send(script.MotionTo(probe.OutsideX, probe.OutsideY), step));
    const TPicture atEdge = Settled();
    ASSERT_NO_FATAL_FAILURE(Send(script.MotionTo(300, 300), step));
    const TPicture after = Settled();
    ASSERT_NO_FATAL_FAILURE(Send(script.LeftRelease(), step));
    EXPECT_EQ(CountDifferentPixels(atEdge, after) > 0, probe.DragGoesOn)
        << "after a drag through " << probe.What;
  }

  void RunRounds(TInputScript &script, pid_t demo, const std::string &placement) {
    for (int round = 1; round <= RoundsPerPlacement; ++round) {
      const std::string name = "round " + std::to_string(round) + " " + placement;
      ASSERT_NO_FATAL_FAILURE(Send(script.RandomMix(EventsPerRound), "the random mix of " + name));
      ASSERT_NO_FATAL_FAILURE(ExpectDragRedraws(script, "after " + name));
      ResidentSamples.push_back(ResidentKb(demo));
    }
  }

  TXServer Server{ScreenSide, ScreenSide};
  TWorkDir Dir;
  std::unique_ptr<TProcess> Demo;
  int EventsSent = 0;
  std::vector<long> ResidentSamples;
};

TEST_F(EarthDemoSoak, KeepsDrawingWithBoundedMemoryUnderRandomInputThenEndsWithEscape) {
  Demo = std::make_unique<TProcess>(std::vector<std::string>{PROGRAM_PATH}, Dir.Path(),
                                    Server.Name(), std::vector<std::string>{PinnedMmapThreshold});
  const TWindow window = Server.WaitForTopWindow(10s);
  ASSERT_NE(window, 0u) << "no window; the demo: " << Demo->Outcome() << "\n" << Demo->Stderr();
  ASSERT_TRUE(ShowsFrame(Server.SettledPicture(ShowsFrame))) << "nothing drawn";
  const pid_t demo = ChildRunning(PROGRAM_PATH);
  ASSERT_GT(demo, 0) << "the demo's process not found";

  TInputScript script(InputSeed, {0, 0, ScreenSide, ScreenSide, ScreenSide, ScreenSide});
  ASSERT_NO_FATAL_FAILURE(Send(script.RandomMix(WarmUpEvents), "the warm-up's random mix"));
  std::this_thread::sleep_for(1s);
  const long warmResident = ResidentKb(demo);

  ASSERT_NO_FATAL_FAILURE(
      ExpectEdgeBehaviour(script, {"x = -1 at the screen's edge, reported as 0", -1, 220, true}));
  ASSERT_NO_FATAL_FAILURE(RunRounds(script, demo, "with the window at the screen's corner"));

  // --sync: xdotool returns once the server has moved the window.
  ASSERT_TRUE(Server.Xdotool({"windowmove", "--sync", WindowId(window), std::to_string(MovedBy),
                              std::to_string(MovedBy)}));
  ASSERT_EQ(Server.PlacementOf(window).X, MovedBy) << "the window did not move";
  script.SetPlacement({MovedBy, MovedBy, ScreenSide, ScreenSide, ScreenSide, ScreenSide});
  ASSERT_NO_FATAL_FAILURE(ExpectEdgeBehaviour(script, {"x = -1, which ends it", -1, 220, false}));
  ASSERT_NO_FATAL_FAILURE(ExpectEdgeBehaviour(script, {"y = -1, which does not", 120, -1, true}));
  ASSERT_NO_FATAL_FAILURE(RunRounds(script, demo, "with the window moved"));

  const long peakResident = *std::max_element(ResidentSamples.begin(), ResidentSamples.end());
  std::cout << EventsSent << " input events (" << script.WrapSweeps() << " wrap sweeps, "
            << script.GlarePasses() << " glare passes, " << script.MinusOneMotions()
            << " motions to x or y = -1); resident KiB after warm-up " << warmResident
            << ", after each round";
  for (long kb : ResidentSamples)
    std::cout << " " << kb;
  std::cout << "; growth at most " << peakResident - warmResident << " KiB" << std::endl;
#ifndef SANITIZED_BUILD
  // Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MiB, so the resident size
  // grows by design; there the leak check at exit stands in for this bound.
  EXPECT_LE(peakResident - warmResident, ResidentGrowthLimitKb)
      << "resident memory grew from " << warmResident << " KiB to " << peakResident << " KiB";
#endif

  ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(Demo->WaitForExit(10s)) << "Esc did not end the demo";
  EXPECT_EQ(Demo->Outcome(), "exit code 0") << Demo->Stderr();
  EXPECT_EQ(Demo->Stdout(), "");
}

} // namespace
