#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Seeded input for the soak test: xdotool commands in root coordinates. Positions are chosen in
// the demo window's own coordinates and turned into root ones with the window's placement; the X
// server clamps root positions to the screen, so window positions left of or above the window
// exist only while the window does not start at the screen's corner.
//
// Besides random presses, releases, motions and keys, the script aims drags at two places whose
// position in the view is known only from the view's state: the +-180 degree wraps and the glare
// band around the sun. A wrap needs no state: two sweeps across the window in one direction turn
// the view by more than 360 degrees. For the glare band the script first drives the view into a
// known state (see ResetView) and then drags from there through the band.

struct TWindowPlacement {
  int X = 0, Y = 0; // top-left corner on the root
  int Width = 0, Height = 0;
  int ScreenWidth = 0, ScreenHeight = 0;
};

// xdotool arguments, one command after another, and the input events they make.
struct TInputBatch {
  std::vector<std::string> Args;
  int Events = 0; // button presses and releases, pointer motions and key strokes
};

class TInputScript {
public:
  TInputScript(uint64_t seed, const TWindowPlacement &placement);

  void SetPlacement(const TWindowPlacement &placement) { Placement = placement; }

  // A random mix of segments (chaos, fast and slow drags, wrap sweeps, glare passes, keys) of at
  // least events input events, ending with every button up.
  TInputBatch RandomMix(int events);

  // Left-button drags that leave the view at Yaw = Pitch = -180 whatever it was: with a step S
  // of more than 180 degrees, +S, +S, -S, -1 pixel, +S maps every angle in [-180, 180] to -180,
  // through the jumps at the limits. Exact only when the window's sides are powers of two, so
  // that every drag step is a whole binary fraction of a degree.
  TInputBatch ResetView();

  // A left-button drag from one window position through others, with all buttons up after it.
  TInputBatch Drag(const std::vector<std::pair<int, int>> &path);
  // The parts of a drag, for looking at the screen in between.
  TInputBatch LeftPressAt(int x, int y);
  TInputBatch MotionTo(int x, int y);
  TInputBatch LeftRelease();

  int WrapSweeps() const { return SweepCount; }
  int GlarePasses() const { return GlarePassCount; }
  // Motions to window positions with x = -1 or y = -1 that the server did not clamp away.
  int MinusOneMotions() const { return MinusOneCount; }

private:
  int Below(int n);
  bool Percent(int percent);

  // Window coordinates that the pointer can reach: the window's part on the screen.
  int ReachableRight() const;
  int ReachableBottom() const;

  void Move(TInputBatch &batch, int x, int y);
  void Press(TInputBatch &batch, int button);
  void Release(TInputBatch &batch, int button);
  void ReleaseAll(TInputBatch &batch);
  void Key(TInputBatch &batch);
  void Pause(TInputBatch &batch, int milliseconds);
  void DragAlong(TInputBatch &batch, const std::vector<std::pair<int, int>> &path, int pauseMs);

  std::pair<int, int> OnEdgeOrOutside();
  void Chaos(TInputBatch &batch);
  void RandomDrag(TInputBatch &batch, bool slow);
  void WrapSweep(TInputBatch &batch, bool slow);
  void GlarePass(TInputBatch &batch, bool slow);
  void Keys(TInputBatch &batch);
  void DragByPixels(TInputBatch &batch, int dx, int dy);

  std::mt19937_64 Random;
  TWindowPlacement Placement;
  int PointerX = 0, PointerY = 0; // root coordinates, as clamped by the server
  bool Held[4] = {};              // buttons 1 to 3
  int SweepCount = 0, GlarePassCount = 0, MinusOneCount = 0;
};
