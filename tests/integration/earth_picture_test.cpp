// What the demo shows in its starting view (Yaw -30, Pitch 15, no glare), probed at meaningful
// spots of real screenshots.

#include "earth_view.h"
#include "work_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace {

constexpr int ScreenWidth = 1280, ScreenHeight = 720;

// Brightness above which a pixel shows a surface rather than black sky.
constexpr double Lit = 15;

// The first position from `from` towards `to` with three lit pixels in a row: the outline of a
// surface, not a lone star.
int FirstLitRun(int from, int to, const std::function<TRgb(int)> &pixelAt) {
  const int step = to > from ? 1 : -1;
  const auto lit = [&](int i) { return pixelAt(i).Brightness() > Lit; };
  for (int i = from; i != to; i += step)
    if (lit(i) && lit(i + step) && lit(i + 2 * step))
      return i;
  return to;
}

// 8 x 8 blocks outside the Earth's disc whose mean brightness exceeds 100. Stars are single
// points, so a block holding a few of them stays far below that; the sun's disc fills many.
int BrightBlocksBesideEarth(const TPicture &picture, const TEarthDisc &disc) {
  int count = 0;
  for (int y = 0; y + 8 <= picture.Height; y += 8)
    for (int x = 0; x + 8 <= picture.Width; x += 8)
      count += !disc.Within(x + 4, y + 4, 1.2) &&
               StatsOf(picture, {x, y, x + 8, y + 8}).Brightness > 100;
  return count;
}

class EarthDemoStartingView : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Ready()) << Server.Error(); }

  // Runs the demo to its first settled frame, ends it with Esc and returns what it showed.
  TPicture ShownByOneRun() {
    TEarthDemoRun run(PROGRAM_PATH, Server, Dir.Path());
    EXPECT_TRUE(ShowsFrame(run.FirstFrame)) << "nothing drawn; the demo: " << run.Demo.Outcome();
    EXPECT_TRUE(Server.Xdotool({"key", "Escape"}));
    EXPECT_TRUE(run.Demo.WaitForExit(5s)) << "Esc did not end the demo";
    EXPECT_EQ(run.Demo.Outcome(), "exit code 0");
    return run.FirstFrame;
  }

  TXServer Server{ScreenWidth, ScreenHeight};
  TWorkDir Dir;
};

TEST_F(EarthDemoStartingView, ShowsCentredEarthLitFromTheRightAmongStarsWithoutSun) {
  const TPicture shown = ShownByOneRun();
  ASSERT_EQ(shown.Width, ScreenWidth);
  const TEarthDisc disc(shown);
  const int cx = int(disc.CentreX), cy = int(disc.CentreY), r = int(disc.Radius);

  // The lit outline: on the right along the middle row, and above and below the middle along the
  // column half a radius right of the centre, where the sunlit limb shows top and bottom. 4 pixels
  // allow for the atmosphere shell (1 % larger than the globe) and the limb's soft edge.
  const int right = FirstLitRun(cx + 2 * r, cx, [&](int x) { return shown.At(x, cy); });
  EXPECT_NEAR(right, disc.CentreX + disc.Radius, 4);
  const int column = cx + r / 2;
  const double halfChord =
      std::sqrt(disc.Radius * disc.Radius - (column - disc.CentreX) * (column - disc.CentreX));
  const int top = FirstLitRun(cy - 2 * r, cy, [&](int y) { return shown.At(column, y); });
  const int bottom = FirstLitRun(cy + 2 * r, cy, [&](int y) { return shown.At(column, y); });
  EXPECT_NEAR(top, disc.CentreY - halfChord, 4);
  EXPECT_NEAR(bottom, disc.CentreY + halfChord, 4);

  // Lit land and sea in the middle and on the right; night at the left edge.
  const TBox screen{0, 0, shown.Width, shown.Height};
  const auto inDisc = [&](double factor, const std::function<bool(int)> &columnSelected) {
    return StatsOf(shown, screen,
                   [&](int x, int y) { return disc.Within(x, y, factor) && columnSelected(x); })
        .Brightness;
  };
  const double middle = inDisc(0.2, [](int) { return true; });
  const double rightPart = inDisc(0.9, [&](int x) { return x > cx + 0.4 * r; });
  const double leftEdge = inDisc(0.9, [&](int x) { return x < cx - 0.6 * r; });
  EXPECT_GT(middle, 40);
  EXPECT_GT(rightPart, 40);
  EXPECT_LT(leftEdge, 10);
  EXPECT_LT(leftEdge, rightPart / 4);

  // Stars all around: a few tenths of a percent of the sky's pixels, in every corner, on black.
  for (const TBox &corner : CornerBoxes(shown)) {
    EXPECT_GE(CountBrighterThan(shown, corner, 30), 30)
        << "stars at " << corner.Left << ", " << corner.Top;
    EXPECT_LT(StatsOf(shown, corner).Brightness, 5)
        << "sky at " << corner.Left << ", " << corner.Top;
  }

  EXPECT_EQ(BrightBlocksBesideEarth(shown, disc), 0) << "something as bright as the sun in view";
  SaveShotIfFailed(shown, "starting-view");
}

// The README's picture is the build's own first frame at this screen size, as `env -u DISPLAY
// scripts/run` saves it. Another processor or renderer version may round a blend or
// a filtered texel a step or two per channel differently and move a few edge pixels; a changed
// scene changes far more: with all stars 5 % dimmer 1321 pixels are off by more than 8, with a
// picture of an earlier build 28 734.
constexpr int ChannelTolerance = 8;
constexpr int MostPixelsOff = 500;

TEST_F(EarthDemoStartingView, MatchesTheReadmeScreenshot) {
  const TPicture reference = LoadPicture(README_SCREENSHOT);
  ASSERT_FALSE(reference.Pixels.empty()) << "cannot read " README_SCREENSHOT;
  const TPicture shown = ShownByOneRun();
  const int off = CountPixelsOffBy(shown, reference, ChannelTolerance);
  EXPECT_LE(off, MostPixelsOff) << "pixels off by more than " << ChannelTolerance
                                << " from " README_SCREENSHOT;
  std::cout << "Pixels off by more than " << ChannelTolerance << " from " README_SCREENSHOT ": "
            << off << ", any difference: " << CountDifferentPixels(shown, reference) << std::endl;
  SaveShotIfFailed(shown, "starting-view-against-readme");
}

// The star field comes from a fixed seed and nothing else varies, so not a pixel may differ.
TEST_F(EarthDemoStartingView, IsTheSameInEveryRun) {
  const TPicture first = ShownByOneRun();
  const TPicture second = ShownByOneRun();
  EXPECT_EQ(CountDifferentPixels(first, second), 0);
  SaveShotIfFailed(first, "starting-view-run-1");
  SaveShotIfFailed(second, "starting-view-run-2");
}

} // namespace
