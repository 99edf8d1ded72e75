#pragma once

#include "picture.h"
#include "process.h"
#include "x_server.h"

#include <chrono>
#include <string>
#include <vector>

// Where the Earth shows in a screenshot: the globe (radius 1) stays centred 5 in
// front of the eye, so its outline has the angular radius asin(1/5), whose tangent is 1/sqrt(24),
// under a 45-degree vertical field of view.
struct TEarthDisc {
  explicit TEarthDisc(const TPicture &picture);

  double CentreX, CentreY, Radius;

  // Within factor times the disc's radius of its centre.
  bool Within(int x, int y, double factor) const;
};

// A picture that the demo has drawn: until its first frame the screen is black, and every frame
// shows hundreds of stars at the least.
bool ShowsFrame(const TPicture &picture);

// Boxes in the four corners of the screen, a fifth of its width and height each: far from the
// Earth in every view and from the sun and its glow in the views the tests use.
std::vector<TBox> CornerBoxes(const TPicture &picture);

// Mean brightness of the corner boxes together.
double FarBrightness(const TPicture &picture);

// The share of block x block squares whose mean brightness differs by more than threshold between
// two pictures of the same size (1 for pictures of different sizes). Small for two pictures of
// about the same view, however single stars move between them; large for a view that is turned
// far, moved, scaled or not drawn.
double ShareOfBlocksApart(const TPicture &a, const TPicture &b, int block = 16,
                          double threshold = 12);

// The demo (program) started in workDir on server, with its first settled frame.
struct TEarthDemoRun {
  TEarthDemoRun(const std::string &program, TXServer &server, const std::string &workDir);
  // The same for a demo that a command of its own starts with extra environment entries, such as
  // a Windows program under Wine, which may take up to startTimeout to show its window and again
  // to draw its first frame.
  TEarthDemoRun(const std::vector<std::string> &command, TXServer &server,
                const std::string &workDir, const std::vector<std::string> &extraEnvironment,
                std::chrono::milliseconds startTimeout);

  TProcess Demo;
  TPicture FirstFrame;
};
