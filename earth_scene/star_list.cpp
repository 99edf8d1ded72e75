/*
 * Picks the stars while the list is compiled, so every replay shows the same field.
 */
#include "star_list.h"

#include "star_field.h"

void CompileStarList(GLuint list) {
  std::mt19937 &random = StarRandom();
  glNewList(list, GL_COMPILE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_POINTS);
  for (int i = 0; i < StarCount; ++i) {
    TStar star = NextStar(random);
    // Colour comes first because glVertex3f takes the current one; the last star's stays current
    // afterwards.
    glColor4f(star.Red, star.Green, star.Blue, 1);
    glVertex3f(star.X, star.Y, star.Z);
  }
  glEnd();
  glEnable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glEndList();
}
