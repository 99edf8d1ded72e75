#pragma once

// The GL context and image library set-up of the demo, for the tools and fuzz targets that load
// images as it does: a small double-buffered freeglut window with a depth buffer, then ilInit,
// the OpenGL renderer and ILUT's conversion to GL's formats. Returns GL_MAX_TEXTURE_SIZE, which
// the demo checks its images against.
int MakeDemoContext(const char *name);
