#include "gl_recorder.h"
#include "test_support.h"

#include "scene00.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A saver's scene, made and started through the recording layer, with its clock at 1 s.
class TSelfTurnTest : public TDriverTest {
protected:
  void SetUp() override {
    TDriverTest::SetUp();
    Images.emplace();
    Glare = 0;
    Object = std::make_unique<TScene00>();
    Object->TurnRate = SaverTurnRate;
    GlRecorder::SetClock(1000);
    GlRecorder::TakeCalls();
  }
  void TearDown() override {
    Glare = 0;
    Images.reset();
    TDriverTest::TearDown();
  }

  // The scene's view after a frame drawn at clock milliseconds.
  void DrawAt(int clock) {
    GlRecorder::SetClock(clock);
    Object->Draw();
  }

  std::optional<TImageDirectory> Images;
  std::unique_ptr<TScene00> Object;
};

bool Has(const std::vector<std::string> &calls, const std::string &prefix) {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const std::string &call) { return call.rfind(prefix, 0) == 0; });
}

TEST_F(TSelfTurnTest, StartLeavesTheMouseUnregisteredAndTheStartingView) {
  Object->Start();
  const std::vector<std::string> calls = GlRecorder::TakeCalls();
  EXPECT_FALSE(Has(calls, "glutMouseFunc(")) << Text(calls);
  EXPECT_FALSE(Has(calls, "glutMotionFunc(")) << Text(calls);
  EXPECT_EQ(Object->Yaw, -30);
  EXPECT_EQ(Object->Pitch, 15);
}

// One turn a minute: 6 degrees a second of GLUT's clock, whatever the frames in between. The
// pitch stays 15, so the sun passes at a distance of 15 (full glare) at yaw 90, and the band of
// the glare, a distance under 30, spans yaws within sqrt(30^2 - 15^2) = 25.98 of 90.
struct TTurnStep {
  int Clock;
  double Yaw, Glare;
};

TEST_F(TSelfTurnTest, TheViewTurnsWithTheClockThroughTheGlareBandAndWraps) {
  Object->Start();
  const double inBand = 0.1 - (std::sqrt(24.0 * 24 + 15 * 15) - 15) / 150; // yaw 114
  const TTurnStep steps[] = {
      {5000, -30, 0}, // the first frame shows the starting view, however late it comes
      {5000, -30, 0}, // no time, no turn
      {10000, 0, 0},  // 5 s
      {10500, 3, 0},  // half a second later
      {25500, 93, 0.1 - (std::sqrt(9.0 + 225) - 15) / 150}, // in the band, past the sun
      {27000, 102, 0.1 - (std::sqrt(144.0 + 225) - 15) / 150},
      {29000, 114, inBand},
      {31000, 126, inBand},  // out of the band: the glare keeps its last value
      {40000, 180, inBand},  // exactly 180 stays
      {40500, -180, inBand}, // past 180: the opposite limit, as a drag wraps
      {41500, -174, inBand},
  };
  for (const TTurnStep &step : steps) {
    DrawAt(step.Clock);
    EXPECT_NEAR(Object->Yaw, step.Yaw, 1e-9) << "at " << step.Clock << " ms";
    EXPECT_EQ(Object->Pitch, 15) << "at " << step.Clock << " ms";
    EXPECT_NEAR(Glare, step.Glare, 1e-12) << "at " << step.Clock << " ms";
  }
}

TEST_F(TSelfTurnTest, AFrameAsksOnlyTheClockBeyondTheInteractiveFrame) {
  Object->Start();
  GlRecorder::TakeCalls();
  DrawAt(2000);
  const std::vector<std::string> saverFrame = GlRecorder::TakeCalls();
  Object->TurnRate = 0;
  Object->Draw();
  std::vector<std::string> interactiveFrame = GlRecorder::TakeCalls();
  interactiveFrame.insert(interactiveFrame.begin(), "glutGet(GLUT_ELAPSED_TIME)");
  EXPECT_EQ(Text(saverFrame), Text(interactiveFrame));
}

TEST_F(TSelfTurnTest, StartingAgainShowsTheStartingViewAtTheNextFrame) {
  Object->Start();
  DrawAt(2000);
  DrawAt(4000);
  Object->Finish();
  Object->Start();
  DrawAt(9000);
  EXPECT_EQ(Object->Yaw, -30);
}

} // namespace
