// Turning the demo's view with mouse drags sent through the X server, and the glare that comes up
// when the sun stands just beside the Earth.

#include "earth_view.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 720;

// A drag across the whole width turns Yaw by 200 degrees and across the whole height Pitch by 200.
// From the starting view (Yaw -30, Pitch 15), 0.675 of the width to the right (+135) and 0.075 of
// the height upwards (-15) lead to Yaw 105, Pitch 0: 15 degrees from the sun, where the glare is
// strongest (0.1). Six steps of 144 and 9 pixels turn by exactly 22.5 and 2.5 degrees each, and
// no step before the last ends inside the glare band (10 to 30 degrees from the sun).
constexpr int DragStartX = 100, DragStartY = 400;
constexpr int StepX = 144, StepY = -9, Steps = 6;
constexpr int GlareX = DragStartX + Steps * StepX, GlareY = DragStartY + Steps * StepY;
static_assert(Steps * StepX * 1000 == 675 * ScreenWidth, "0.675 of the width");
static_assert(-Steps * StepY * 1000 == 75 * ScreenHeight, "0.075 of the height");
// Then one motion event 0.2 of the width further right turns Yaw by 40 degrees to 145: 55 degrees
// from the sun, out of the band in one step, with the sun and its glow out of view.
constexpr int BeyondX = GlareX + ScreenWidth / 5;

// White at opacity 0.1 over the picture: each channel c becomes 0.9 c + 25.5.
constexpr double GlareWhitening = 25.5;
// The blend rounds to 8 bits (up to half a step per channel), and after the view has turned the
// corners show other stars, which make up about one unit of their mean brightness.
constexpr double WhiteningTolerance = 3;

std::vector<std::string> DragToGlare(const std::string &button) {
  std::vector<std::string> args{"mousemove", std::to_string(DragStartX), std::to_string(DragStartY),
                                "mousedown", button};
  for (int step = 1; step <= Steps; ++step)
    args.insert(args.end(), {"mousemove", std::to_string(DragStartX + step * StepX),
                             std::to_string(DragStartY + step * StepY)});
  args.insert(args.end(), {"mouseup", button});
  return args;
}

// Where the sun shows at Yaw 105, Pitch 0: left of the Earth, on the middle row. Seen from the
// eye, 5 in front of the Earth's centre, the sun (49 behind it, 15 degrees off the line of sight
// through it) lies at tan = 49 sin 15 / (5 + 49 cos 15) = 0.2423, which the 45-degree field of
// view puts 0.2423 / tan 22.5 of half the height left of the centre.
struct TSunSpot {
  explicit TSunSpot(const TEarthDisc &disc)
      : X(disc.CentreX - 0.2423 / std::tan(M_PI / 8) * ScreenHeight / 2), Y(disc.CentreY) {}

  double X, Y;
};

TRegionStats SunCore(const TPicture &picture, const TSunSpot &sun) {
  return StatsOf(picture, {int(sun.X) - 15, int(sun.Y) - 15, int(sun.X) + 15, int(sun.Y) + 15});
}

// The Earth's edge next to the sun, where the glow, drawn over the Earth, meets only the dark
// night side and the glare.
TRegionStats EdgeNextToSun(const TPicture &picture, const TEarthDisc &disc, const TSunSpot &sun) {
  return StatsOf(picture, {0, 0, picture.Width, picture.Height}, [&](int x, int y) {
    const double fromSun = x + 0.5 - sun.X;
    return fromSun > 40 && fromSun < 100 && std::abs(y + 0.5 - sun.Y) < 40 &&
           disc.Within(x, y, 0.95);
  });
}

// Whether a picture shows the glare's whitening over start, by half of it at least: the view the
// demo draws once it has handled a drag into the glare.
std::function<bool(const TPicture &)> WhitenedOver(const TPicture &start, const TBox &box) {
  const double before = StatsOf(start, box).Brightness;
  return [before, box](const TPicture &picture) {
    return StatsOf(picture, box).Brightness - before > GlareWhitening / 2;
  };
}

TBox WholeScreen(const TPicture &picture) {
  return {0, 0, picture.Width, picture.Height};
}

class EarthDemoMouse : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Ready()) << Server.Error(); }

  TXServer Server{ScreenWidth, ScreenHeight};
  TWorkDir Dir;
};

TEST_F(EarthDemoMouse, OnlyLeftDragsTurnTheViewAndTheGlareStaysOutsideItsBand) {
  TEarthDemoRun run(PROGRAM_PATH, Server, Dir.Path());
  const TPicture &start = run.FirstFrame;
  ASSERT_TRUE(ShowsFrame(start)) << "nothing drawn; the demo: " << run.Demo.Outcome();
  const TEarthDisc disc(start);
  const TSunSpot sun(disc);

  // The demo draws nothing new for a right-button drag, so nothing shows when it has handled one.
  // It handles input in order, though, and the left drag sent next leads to the glare view, with
  // the sun where that view puts it, only from the starting view: only if the right drag turned
  // nothing.
  ASSERT_TRUE(Server.Xdotool(DragToGlare("3")));
  ASSERT_TRUE(Server.Xdotool(DragToGlare("1")));
  const TPicture glare = Server.SettledPicture(WhitenedOver(start, WholeScreen(start)));
  EXPECT_NEAR(FarBrightness(glare) - FarBrightness(start), GlareWhitening, WhiteningTolerance);
  EXPECT_GT(SunCore(glare, sun).Brightness, 150) << "no sun beside the Earth";
  // The glow, at 0.3 times its texture's opacity, adds about 20 there beyond the glare; its tint
  // (0.75, 0.71, 0.29) is warm where the glare adds white.
  const TRegionStats edgeBefore = EdgeNextToSun(start, disc, sun);
  const TRegionStats edgeInGlare = EdgeNextToSun(glare, disc, sun);
  EXPECT_GT(edgeInGlare.Brightness - edgeBefore.Brightness,
            FarBrightness(glare) - FarBrightness(start) + 10)
      << "no glow over the Earth's edge next to the sun";
  EXPECT_GT(edgeInGlare.Red - edgeInGlare.Blue, 8) << "the glow is not warm";
  SaveShotIfFailed(glare, "glare-view");

  ASSERT_TRUE(Server.Xdotool({"mousedown", "1", "mousemove", std::to_string(BeyondX),
                              std::to_string(GlareY), "mouseup", "1"}));
  const TPicture beyond = Server.SettledPicture([&](const TPicture &picture) {
    return SunCore(picture, sun).Brightness < FarBrightness(picture) + 10;
  });
  EXPECT_NEAR(FarBrightness(beyond) - FarBrightness(start), GlareWhitening, WhiteningTolerance)
      << "the glare did not stay after leaving its band";
  EXPECT_LT(SunCore(beyond, sun).Brightness, FarBrightness(beyond) + 10) << "the view did not turn";
  SaveShotIfFailed(beyond, "view-beyond-glare-band");

  std::cout << "Mean brightness far from the Earth: starting view " << FarBrightness(start)
            << ", glare view " << FarBrightness(glare) << ", after leaving the glare band "
            << FarBrightness(beyond) << "; Earth's edge next to the sun: " << edgeBefore.Brightness
            << " and " << edgeInGlare.Brightness << std::endl;

  ASSERT_TRUE(Server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(run.Demo.WaitForExit(5s)) << "Esc did not end the demo";
  EXPECT_EQ(run.Demo.Outcome(), "exit code 0");
  EXPECT_EQ(run.Demo.Stdout(), "");
}

// One motion event 0.675 of the width to the right and 0.075 of the height upwards, as the drag
// above in a single step: from the starting view straight to Yaw 105, Pitch 0, full glare.
std::vector<std::string> OneStepDragToGlare(const TScreenSize &size) {
  const int x = size.Width / 16, y = size.Height / 2;
  return {"mousemove",
          std::to_string(x),
          std::to_string(y),
          "mousedown",
          "1",
          "mousemove",
          std::to_string(x + size.Width * 675 / 1000),
          std::to_string(y - size.Height * 75 / 1000),
          "mouseup",
          "1"};
}

struct TNamedBox {
  const char *Name;
  TBox Box;
};

// Strips along the left and right edges, a twentieth of the width each, and a box at the top
// middle; all three lie away from the Earth, the sun and its glow in the glare view.
std::vector<TNamedBox> EdgesAndMiddle(const TScreenSize &size) {
  const int strip = size.Width / 20, w = size.Width, h = size.Height;
  return {{"left edge", {0, 0, strip, h}},
          {"right edge", {w - strip, 0, w, h}},
          {"top middle", {w / 2 - w / 10, 0, w / 2 + w / 10, h / 5}}};
}

class EarthDemoGlare : public ::testing::TestWithParam<TScreenSize> {};

// The glare covers the whole view, on screens wider than 1 + sqrt 2 times their height too.
TEST_P(EarthDemoGlare, WhitensBothOuterEdgesLikeTheMiddle) {
  const TScreenSize size = GetParam();
  TXServer server(size.Width, size.Height);
  ASSERT_TRUE(server.Ready()) << server.Error();
  TWorkDir dir;
  TEarthDemoRun run(PROGRAM_PATH, server, dir.Path());
  ASSERT_TRUE(ShowsFrame(run.FirstFrame)) << "nothing drawn; the demo: " << run.Demo.Outcome();

  ASSERT_TRUE(server.Xdotool(OneStepDragToGlare(size)));
  const std::vector<TNamedBox> boxes = EdgesAndMiddle(size);
  const TPicture glare = server.SettledPicture(WhitenedOver(run.FirstFrame, boxes.back().Box));
  for (const TNamedBox &box : boxes)
    EXPECT_NEAR(StatsOf(glare, box.Box).Brightness - StatsOf(run.FirstFrame, box.Box).Brightness,
                GlareWhitening, WhiteningTolerance)
        << box.Name;
  SaveShotIfFailed(glare, "glare-view-" + SizeText(size));

  ASSERT_TRUE(server.Xdotool({"key", "Escape"}));
  EXPECT_TRUE(run.Demo.WaitForExit(5s)) << "Esc did not end the demo";
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, EarthDemoGlare,
                         ::testing::Values(TScreenSize{1280, 720}, TScreenSize{3840, 1080}),
                         [](const auto &info) { return SizeText(info.param); });

} // namespace
