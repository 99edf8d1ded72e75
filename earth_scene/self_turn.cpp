#include "scene00.h"

#include "view_control.h"

#include <GL/freeglut.h>

// The turn follows GLUT's clock, not the frame count, so the view turns at the same rate however
// fast frames come. The first frame only starts the clock.
void TScene00::TurnByItself() {
  const int now = glutGet(GLUT_ELAPSED_TIME);
  if (LastTurnTime >= 0)
    TurnView(*this, TurnRate * (now - LastTurnTime) / 1000, 0);
  LastTurnTime = now;
}
