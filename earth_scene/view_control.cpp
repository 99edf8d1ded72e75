#include "view_control.h"

#include "scene00.h"

#include <cmath>

double DragStep(int pixels, int windowSize) {
  if (windowSize == 0)
    return 0;
  return double(pixels) / windowSize * 200;
}

double WrapAngle(double degrees) {
  if (degrees < -180)
    return 180;
  if (degrees > 180)
    return -180;
  return degrees;
}

double SunDistanceOf(double yaw, double pitch) {
  double yawOff = yaw - 90;
  return std::sqrt(yawOff * yawOff + pitch * pitch);
}

double GlareAt(double sunDistance, double glare) {
  if (sunDistance >= 30 || sunDistance <= 10)
    return glare;
  if (sunDistance < 15)
    return (sunDistance - 10) / 50;
  return 0.1 - (sunDistance - 15) / 150;
}

void TurnView(TScene00 &scene, double yawStep, double pitchStep) {
  scene.Yaw = WrapAngle(scene.Yaw + yawStep);
  scene.Pitch = WrapAngle(scene.Pitch + pitchStep);
  scene.SunDistance = SunDistanceOf(scene.Yaw, scene.Pitch);
  Glare = GlareAt(scene.SunDistance, Glare);
}
