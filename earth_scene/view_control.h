#pragma once

// The arithmetic of turning the view, by mouse drags or by itself, free of any window system.

// Degrees a drag of pixels turns the view in a window side of windowSize pixels: the full side
// turns it by 200 degrees. A side of 0 pixels turns nothing.
double DragStep(int pixels, int windowSize);

// An angle past +-180 degrees jumps to the opposite limit; others stay as they are.
double WrapAngle(double degrees);

// How far (yaw, pitch), taken as plane coordinates, lies from (90, 0), the view that puts the sun
// straight behind the Earth.
double SunDistanceOf(double yaw, double pitch);

class TScene00;

// Turns the scene's view by the steps, in degrees, as a drag does: both angles wrap, the sun's
// distance is measured again, and inside the glare band the glare follows it.
void TurnView(TScene00 &scene, double yawStep, double pitchStep);

// The glare at sunDistance: rising from 0 at 10 degrees to 0.1 at 15 and falling back to 0 at 30.
// Outside that band the glare stays what it was.
double GlareAt(double sunDistance, double glare);
