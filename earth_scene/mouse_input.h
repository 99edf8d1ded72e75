#pragma once

// GLUT's mouse-button and drag-motion callbacks of the Earth scene. They carry no object, so they
// act on the global Scene.
void MouseProc(int button, int state, int x, int y);
void MotionProc(int x, int y);
