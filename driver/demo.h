#pragma once

#include "saver_options.h"
#include "scene.h"

#include <cstdint>
#include <vector>

// The driver: owns the full-screen GLUT window, the event loop, the two projection modes, the
// frame counter and the ordered list of scenes it runs one after another.
class TDemo {
public:
  // Initialises GLUT with the process arguments (it may remove the ones it consumes), opens the
  // window, binds the image library to GL and registers the driver's callbacks. As a screen saver
  // the window goes into the host's window instead of covering the screen, and each idle pass
  // first asks whether the host wants the saver to end.
  TDemo(int &argc, char **argv, const TSaverOptions &saver = {});

  // Borrows title: the caller keeps the Windows-1251 text alive for the driver's lifetime.
  void SetTitle(const char *title);
  // Borrows scene: it must stay alive while the driver may run it.
  void AddScene(TScene &scene);
  // Selects the orthographic mode and enters the GLUT loop, which does not return.
  void Run();
  void Set2D();
  void Set3D(double fov);

  double Fov = 0;
  int32_t FrameCount = 0;
  double Fps = 0;
  int32_t Current = 0;
  std::vector<TScene *> Scenes;
  const char *Title = nullptr;
};

extern TDemo *Demo;

// The driver module's start-up and shutdown steps.
void StartDriver(int &argc, char **argv, const TSaverOptions &saver = {});
void StopDriver();

void KeyboardProc(unsigned char key, int x, int y);
void DisplayProc();
void IdleProc();
void SaverIdleProc();
void FpsTimerProc(int value);
// The window's width over its height, a side of 0 pixels taken as 1 so that the ratio is never
// infinite or NaN.
double WindowAspect();

void Reshape2D(int width, int height);
void Reshape3D(int width, int height);
void CloseProc();
