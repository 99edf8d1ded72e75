#pragma once

#include "scene.h"

#include <GL/gl.h>

#include <cstdint>

// The Earth seen from space: a tilted textured globe in a translucent atmosphere shell, a distant
// textured sun on the +X axis with its glow, and a fixed star field. The scene owns its five
// textures for its whole life and its six display lists from Start to Finish.
class TScene00 : public TScene {
public:
  // Loads the five images as textures; the first that fails ends the program with exit code 1.
  TScene00();
  ~TScene00() override;

  void Start() override;
  void Finish() override;
  void Draw() override;

  GLuint TexAtmosphere = 0;
  GLuint TexEarth = 0;
  GLuint TexSun = 0;
  GLuint TexShine = 0;
  GLuint TexSky = 0;
  GLuint ListAtmosphere = 0;
  GLuint ListEarth = 0;
  GLuint ListSun = 0;
  GLuint ListShine = 0;
  GLuint ListSky = 0;
  GLuint ListStars = 0;
  double Yaw = 0;
  double Pitch = 0;
  double SunDistance = 0;
  int32_t MouseX = 0;
  int32_t MouseY = 0;
  // Degrees a second by which the view turns by itself, as a screen saver's does; 0 leaves the
  // view to the mouse.
  double TurnRate = 0;
  // GLUT's clock, in milliseconds, at the frame that last turned the view by itself; -1 before the
  // first frame, which shows the starting view.
  int LastTurnTime = -1;

private:
  void TurnByItself();
};

extern TScene00 *Scene;

// Opacity of the white glare over the picture, 0 to 0.1; the sun's glow shows at three times it.
extern double Glare;

// The rate of the screen saver's turn: one full turn of the view a minute.
constexpr double SaverTurnRate = 6;

// The Earth scene module's start-up and shutdown steps.
void StartEarthScene();
void StopEarthScene();
