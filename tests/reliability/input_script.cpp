#include "input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace {

// Keys other than Esc, some typing control codes; Ctrl+[ is left out: it types Esc (27) itself.
const std::vector<std::string> KeyNames = {
    "a",         "q",         "Z",       "1",      "space",       "Return",  "Tab",
    "BackSpace", "Delete",    "F1",      "F12",    "Left",        "Up",      "Home",
    "Next",      "KP_Enter",  "ctrl+c",  "ctrl+z", "ctrl+d",      "shift+a", "alt+x",
    "Shift_L",   "Control_R", "Super_L", "grave",  "bracketleft", "Menu",    "Insert"};

constexpr int DragLimitDegrees = 200; // a drag across the whole window side turns the view so far
constexpr int GlareSunYaw = 90;       // the view that puts the sun straight behind the Earth
constexpr int GlareSweepHalfWidth = 45;
constexpr int GlareBandOuter = 30;

int PixelsFor(double degrees, int side) {
  return int(std::lround(degrees * side / DragLimitDegrees));
}

std::string Seconds(int milliseconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%.3f", milliseconds / 1000.0);
  return text;
}

} // namespace

TInputScript::TInputScript(uint64_t seed, const TWindowPlacement &placement)
    : Random(seed), Placement(placement) {}

int TInputScript::Below(int n) {
  return n > 0 ? int(Random() % uint64_t(n)) : 0;
}

bool TInputScript::Percent(int percent) {
  return Below(100) < percent;
}

int TInputScript::ReachableRight() const {
  return std::min(Placement.Width, Placement.ScreenWidth - Placement.X) - 1;
}

int TInputScript::ReachableBottom() const {
  return std::min(Placement.Height, Placement.ScreenHeight - Placement.Y) - 1;
}

void TInputScript::Move(TInputBatch &batch, int x, int y) {
  const int rootX = x + Placement.X, rootY = y + Placement.Y;
  // "--" lets xdotool take negative numbers as coordinates rather than options.
  batch.Args.insert(batch.Args.end(),
                    {"mousemove", "--", std::to_string(rootX), std::to_string(rootY)});
  const int clampedX = std::clamp(rootX, 0, Placement.ScreenWidth - 1);
  const int clampedY = std::clamp(rootY, 0, Placement.ScreenHeight - 1);
  if (clampedX == PointerX && clampedY == PointerY)
    return;
  PointerX = clampedX;
  PointerY = clampedY;
  ++batch.Events;
  if (PointerX - Placement.X == -1 || PointerY - Placement.Y == -1)
    ++MinusOneCount;
}

void TInputScript::Press(TInputBatch &batch, int button) {
  if (Held[button])
    return;
  Held[button] = true;
  batch.Args.insert(batch.Args.end(), {"mousedown", std::to_string(button)});
  ++batch.Events;
}

void TInputScript::Release(TInputBatch &batch, int button) {
  if (!Held[button])
    return;
  Held[button] = false;
  batch.Args.insert(batch.Args.end(), {"mouseup", std::to_string(button)});
  ++batch.Events;
}

void TInputScript::ReleaseAll(TInputBatch &batch) {
  for (int button = 1; button <= 3; ++button)
    Release(batch, button);
}

void TInputScript::Key(TInputBatch &batch) {
  batch.Args.insert(batch.Args.end(), {"key", KeyNames[size_t(Below(int(KeyNames.size())))]});
  ++batch.Events;
}

void TInputScript::Pause(TInputBatch &batch, int milliseconds) {
  batch.Args.insert(batch.Args.end(), {"sleep", Seconds(milliseconds)});
}

void TInputScript::DragAlong(TInputBatch &batch, const std::vector<std::pair<int, int>> &path,
                             int pauseMs) {
  ReleaseAll(batch);
  Move(batch, path.front().first, path.front().second);
  Press(batch, 1);
  for (size_t i = 1; i < path.size(); ++i) {
    if (pauseMs)
      Pause(batch, pauseMs);
    Move(batch, path[i].first, path[i].second);
  }
  Release(batch, 1);
}

TInputBatch TInputScript::Drag(const std::vector<std::pair<int, int>> &path) {
  TInputBatch batch;
  DragAlong(batch, path, 0);
  return batch;
}

TInputBatch TInputScript::LeftPressAt(int x, int y) {
  TInputBatch batch;
  ReleaseAll(batch);
  Move(batch, x, y);
  Press(batch, 1);
  return batch;
}

TInputBatch TInputScript::MotionTo(int x, int y) {
  TInputBatch batch;
  Move(batch, x, y);
  return batch;
}

TInputBatch TInputScript::LeftRelease() {
  TInputBatch batch;
  ReleaseAll(batch);
  return batch;
}

// A window position on one of its edges, one pixel outside it (x or y = -1, or the side's
// length) or further out.
std::pair<int, int> TInputScript::OnEdgeOrOutside() {
  const int w = Placement.Width, h = Placement.Height;
  const int x = Below(w), y = Below(h), far = 2 + Below(40);
  const std::pair<int, int> places[] = {{-1, y},    {x, -1},      {-1, -1},    {0, y}, {x, 0},
                                        {w - 1, y}, {x, h - 1},   {w, y},      {x, h}, {-far, y},
                                        {x, -far},  {w + far, y}, {x, h + far}};
  return places[Below(int(std::size(places)))];
}

// Presses and releases of all three buttons in any order, with motions inside the window, on its
// edges and outside it, and keys.
void TInputScript::Chaos(TInputBatch &batch) {
  const int w = Placement.Width, h = Placement.Height;
  for (int actions = 10 + Below(40); actions > 0; --actions) {
    const int kind = Below(100);
    if (kind < 25) {
      Move(batch, Below(w), Below(h));
    } else if (kind < 45) {
      const auto [x, y] = OnEdgeOrOutside();
      Move(batch, x, y);
    } else if (kind < 65) {
      Press(batch, 1 + Below(3));
    } else if (kind < 85) {
      Release(batch, 1 + Below(3));
    } else if (kind < 95) {
      Key(batch);
    } else {
      Pause(batch, 5 + Below(25));
    }
  }
  ReleaseAll(batch);
}

// A left drag wandering in random steps, out of the window and back, with the other buttons
// sometimes pressed and released on the way; large steps when fast, small ones with pauses when
// slow.
void TInputScript::RandomDrag(TInputBatch &batch, bool slow) {
  const int w = Placement.Width, h = Placement.Height;
  const int reach = slow ? w / 32 : w / 4;
  int x = Below(ReachableRight() + 1), y = Below(ReachableBottom() + 1);
  ReleaseAll(batch);
  Move(batch, x, y);
  Press(batch, 1);
  for (int steps = 5 + Below(35); steps > 0; --steps) {
    x = std::clamp(x + Below(2 * reach + 1) - reach, -w / 8, w + w / 8);
    y = std::clamp(y + Below(2 * reach + 1) - reach, -h / 8, h + h / 8);
    if (slow)
      Pause(batch, 5 + Below(30));
    Move(batch, x, y);
    if (Percent(10))
      Held[3] ? Release(batch, 3) : Press(batch, 3);
    else if (Percent(5))
      Held[2] ? Release(batch, 2) : Press(batch, 2);
  }
  ReleaseAll(batch);
}

// Two sweeps across the window's reachable part along one axis, in one direction: over 360
// degrees, so the view passes a +-180 limit whatever it was.
void TInputScript::WrapSweep(TInputBatch &batch, bool slow) {
  const bool horizontal = Percent(50), forwards = Percent(50);
  const int far = horizontal ? ReachableRight() : ReachableBottom();
  const int across = horizontal ? Below(ReachableBottom() + 1) : Below(ReachableRight() + 1);
  const int steps = slow ? 24 : 3 + Below(3);
  for (int sweep = 0; sweep < 2; ++sweep) {
    std::vector<std::pair<int, int>> path;
    for (int step = 0; step <= steps; ++step) {
      const int along = far * (forwards ? step : steps - step) / steps;
      path.push_back(horizontal ? std::make_pair(along, across) : std::make_pair(across, along));
    }
    DragAlong(batch, path, slow ? 15 : 0);
  }
  ++SweepCount;
}

// Turns the view by whole pixels from a known state, one left drag per step that fits into the
// reachable part of the window.
void TInputScript::DragByPixels(TInputBatch &batch, int dx, int dy) {
  const int right = ReachableRight(), bottom = ReachableBottom();
  while (dx || dy) {
    const int sx = std::clamp(dx, -right, right), sy = std::clamp(dy, -bottom, bottom);
    const int x = sx >= 0 ? 0 : right, y = sy >= 0 ? 0 : bottom;
    DragAlong(batch, {{x, y}, {x + sx, y + sy}}, 0);
    dx -= sx;
    dy -= sy;
  }
}

TInputBatch TInputScript::ResetView() {
  const int right = ReachableRight(), bottom = ReachableBottom();
  if (double(right) * DragLimitDegrees / Placement.Width <= 180 + 1 ||
      double(bottom) * DragLimitDegrees / Placement.Height <= 180 + 1)
    throw std::logic_error("too little of the window on the screen to drive the view to a limit");
  TInputBatch batch;
  const int row = bottom / 2, column = right / 2;
  for (const auto &[from, to] :
       std::vector<std::pair<int, int>>{{0, right}, {0, right}, {right, 0}, {1, 0}, {0, right}})
    DragAlong(batch, {{from, row}, {to, row}}, 0);
  for (const auto &[from, to] :
       std::vector<std::pair<int, int>>{{0, bottom}, {0, bottom}, {bottom, 0}, {1, 0}, {0, bottom}})
    DragAlong(batch, {{column, from}, {column, to}}, 0);
  return batch;
}

// From the known view, turns to one side of the sun and sweeps past it, across the band where
// the glare rises and falls, either in yaw at a pitch within the band or in pitch at such a yaw.
void TInputScript::GlarePass(TInputBatch &batch, bool slow) {
  TInputBatch reset = ResetView();
  batch.Args.insert(batch.Args.end(), reset.Args.begin(), reset.Args.end());
  batch.Events += reset.Events;
  const int w = Placement.Width, h = Placement.Height;
  const int offset = Below(2 * (GlareBandOuter - 5) + 1) - (GlareBandOuter - 5);
  const bool inYaw = Percent(50);
  const double startYaw = inYaw ? GlareSunYaw - GlareSweepHalfWidth : GlareSunYaw + offset;
  const double startPitch = inYaw ? offset : -GlareSweepHalfWidth;
  DragByPixels(batch, PixelsFor(startYaw + 180, w), PixelsFor(startPitch + 180, h));
  const int span = PixelsFor(2 * GlareSweepHalfWidth, inYaw ? w : h);
  const int step = slow ? 4 : 16;
  const int start = Below((inYaw ? ReachableRight() : ReachableBottom()) - span);
  const int across = inYaw ? Below(ReachableBottom() + 1) : Below(ReachableRight() + 1);
  std::vector<std::pair<int, int>> path;
  for (int along = start; along <= start + span; along += step)
    path.push_back(inYaw ? std::make_pair(along, across) : std::make_pair(across, along));
  DragAlong(batch, path, slow ? 15 : 0);
  ++GlarePassCount;
}

void TInputScript::Keys(TInputBatch &batch) {
  for (int keys = 1 + Below(5); keys > 0; --keys)
    Key(batch);
}

TInputBatch TInputScript::RandomMix(int events) {
  TInputBatch batch;
  while (batch.Events < events) {
    const int kind = Below(100);
    if (kind < 30)
      Chaos(batch);
    else if (kind < 45)
      RandomDrag(batch, false);
    else if (kind < 60)
      RandomDrag(batch, true);
    else if (kind < 75)
      WrapSweep(batch, Percent(50));
    else if (kind < 85)
      GlarePass(batch, Percent(50));
    else
      Keys(batch);
  }
  ReleaseAll(batch);
  return batch;
}
