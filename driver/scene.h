#pragma once

// What the driver knows of a scene: whether it wants to stay current, and the three steps it runs.
// The driver calls them on the GLUT thread with the window's GL context current. The smallest
// whole scene is the probe scene of tests/integration/driver_probe.cpp: it sets Running in Start,
// clears the window in Draw and tells each step on standard output.
//
// The driver runs its scenes in the order they were added, one at a time:
// - The idle callback starts the first scene on its first pass. Whenever it finds the current
//   scene's Running false, it calls that scene's Finish and starts the next; after the last, the
//   program ends with exit code 0. So a scene ends by clearing Running, from Draw or from a
//   callback of its own; it may still get a Draw before the next idle pass looks.
// - Esc, a close request from the window system, or any other end ends the whole program through
//   the shutdown path (shutdown.h) with no Finish: only the scenes' destructors run, in their
//   modules' shutdown steps. The Earth scene never clears Running, so it runs until the program
//   ends and a scene added after it is never reached.
// - A scene inherits the GL state as the previous scene left it: the driver changes none between
//   one scene's Finish and the next one's Start. The first gets GL's defaults, apart from what the
//   image library set while the scenes' constructors loaded their textures (the last texture loaded
//   stays bound), and the orthographic mode that Run selects (Set2D: the whole window, x from -2 to
//   2, y from -1.5 to 1.5, identity model-view). A scene that wants another projection calls Set2D
//   or Set3D in Start.
// - The driver's keyboard, display, idle and timer callbacks stay registered throughout; a scene
//   registers its own input callbacks in Start and may remove them in Finish.
class TScene {
public:
  virtual ~TScene() = default;

  // Sets Running, the GL state and the projection the scene needs, and its own input callbacks.
  virtual void Start() = 0;
  // Releases what Start created; called once, after the driver found Running false.
  virtual void Finish() = 0;
  // Draws the whole frame into the back buffer; the driver finishes and swaps.
  virtual void Draw() = 0;

  // The scene wants to stay current; false in a new scene. The scene sets it, the driver only
  // reads it, once per idle pass.
  bool Running = false;
};

static_assert(sizeof(bool) == 1, "Running is a one-byte flag");
