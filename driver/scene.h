#pragma once

// What the driver knows of a scene: whether it wants to stay current, and the three steps it runs.
// The driver calls them on the GLUT thread with the window's GL context current.
class TScene {
public:
  virtual ~TScene() = default;

  // Sets Running, the GL state and the projection the scene needs, and its own input callbacks.
  virtual void Start() = 0;
  // Releases what Start created; called once, after the driver found Running false.
  virtual void Finish() = 0;
  // Draws the whole frame into the back buffer; the driver finishes and swaps.
  virtual void Draw() = 0;

  bool Running = false;
};

static_assert(sizeof(bool) == 1, "Running is a one-byte flag");
