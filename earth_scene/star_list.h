#pragma once

#include <GL/gl.h>

// Compiles the next StarCount stars of the process-wide generator into display list `list`, as
// opaque points drawn with lighting, blending and texturing off; the list switches all three on
// again at its end.
void CompileStarList(GLuint list);
