#pragma once

#include <cstdint>

// The scene's MouseX and MouseY while no drag is under way.
constexpr int32_t NoDrag = -1;

// GLUT's mouse-button and drag-motion callbacks of the Earth scene. They carry no object, so they
// act on the global Scene.
void MouseProc(int button, int state, int x, int y);
void MotionProc(int x, int y);
