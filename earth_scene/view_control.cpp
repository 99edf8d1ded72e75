#include "view_control.h"

#include "scene00.h"

#include <cmath>

namespace {

constexpr double DegreesPerWindowSide = 200;
// The yaw at which the sun stands straight behind the Earth.
constexpr double SunYaw = 90;

// The glare's band of sun distances in degrees, and its height at the peak.
constexpr double GlareRiseFrom = 10;
constexpr double GlarePeakAt = 15;
constexpr double GlareFallTo = 30;
constexpr double GlarePeak = 0.1;

} // namespace

double DragStep(int pixels, int windowSize) {
  if (windowSize == 0)
    return 0;
  return double(pixels) / windowSize * DegreesPerWindowSide;
}

double WrapAngle(double degrees) {
  if (degrees < -180)
    return 180;
  if (degrees > 180)
    return -180;
  return degrees;
}

double SunDistanceOf(double yaw, double pitch) {
  double yawOff = yaw - SunYaw;
  return std::sqrt(yawOff * yawOff + pitch * pitch);
}

// Each side of the band is a straight ramp: the degrees into it over its degrees per unit of glare,
// exactly 50 rising and 150 falling.
double GlareAt(double sunDistance, double glare) {
  if (sunDistance >= GlareFallTo || sunDistance <= GlareRiseFrom)
    return glare;
  if (sunDistance < GlarePeakAt)
    return (sunDistance - GlareRiseFrom) / ((GlarePeakAt - GlareRiseFrom) / GlarePeak);
  return GlarePeak - (sunDistance - GlarePeakAt) / ((GlareFallTo - GlarePeakAt) / GlarePeak);
}

void TurnView(TScene00 &scene, double yawStep, double pitchStep) {
  scene.Yaw = WrapAngle(scene.Yaw + yawStep);
  scene.Pitch = WrapAngle(scene.Pitch + pitchStep);
  scene.SunDistance = SunDistanceOf(scene.Yaw, scene.Pitch);
  Glare = GlareAt(scene.SunDistance, Glare);
}
