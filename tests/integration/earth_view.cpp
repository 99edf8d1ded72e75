/*
 * Turns screenshots into measurements the tests can judge, and starts the demo to get the first of
 * them. The disc geometry follows from the picture's size alone, not from its pixels, so it holds
 * even where the Earth's edge is dark.
 */
#include "earth_view.h"

#include <cmath>

// At 1280 x 720 the centre is (640, 360) and the radius 360 / 0.4142 / 4.899, about 177 pixels.
TEarthDisc::TEarthDisc(const TPicture &picture)
    : CentreX(picture.Width / 2.0), CentreY(picture.Height / 2.0),
      Radius(picture.Height / 2.0 / std::tan(M_PI / 8) / std::sqrt(24.0)) {}

bool TEarthDisc::Within(int x, int y, double factor) const {
  // Adding 0.5 measures from the pixel's centre instead of its top left corner.
  return std::hypot(x + 0.5 - CentreX, y + 0.5 - CentreY) < factor * Radius;
}

std::vector<TBox> CornerBoxes(const TPicture &picture) {
  const int w = picture.Width / 5, h = picture.Height / 5;
  const int right = picture.Width, bottom = picture.Height;
  return {{0, 0, w, h},
          {right - w, 0, right, h},
          {0, bottom - h, w, bottom},
          {right - w, bottom - h, right, bottom}};
}

double FarBrightness(const TPicture &picture) {
  double sum = 0;
  for (const TBox &box : CornerBoxes(picture))
    sum += StatsOf(picture, box).Brightness;
  return sum / 4;
}

bool ShowsFrame(const TPicture &picture) {
  return CountBrighterThan(picture, {0, 0, picture.Width, picture.Height}, 20) >= 100;
}

double ShareOfBlocksApart(const TPicture &a, const TPicture &b, int block, double threshold) {
  if (a.Width != b.Width || a.Height != b.Height)
    return 1;
  int blocks = 0, apart = 0;
  // Strips at the right and bottom too narrow for a whole block are left out; block must be
  // positive for the loops to advance.
  for (int y = 0; y + block <= a.Height; y += block)
    for (int x = 0; x + block <= a.Width; x += block) {
      const TBox box{x, y, x + block, y + block};
      ++blocks;
      apart += std::abs(StatsOf(a, box).Brightness - StatsOf(b, box).Brightness) > threshold;
    }
  return blocks ? double(apart) / blocks : 1;
}

TEarthDemoRun::TEarthDemoRun(const std::string &program, TXServer &server,
                             const std::string &workDir)
    : TEarthDemoRun({program}, server, workDir, {}, 15s) {}

TEarthDemoRun::TEarthDemoRun(const std::vector<std::string> &command, TXServer &server,
                             const std::string &workDir,
                             const std::vector<std::string> &extraEnvironment,
                             std::chrono::milliseconds startTimeout)
    : Demo(command, workDir, server.Name(), extraEnvironment) {
  // Each wait gets the full startTimeout. Without a window FirstFrame stays as
  // default-constructed, which callers detect with ShowsFrame.
  if (server.WaitForTopWindow(startTimeout))
    FirstFrame = server.SettledPicture(ShowsFrame, startTimeout);
}
