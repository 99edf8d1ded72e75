#pragma once

#include <cstddef>
#include <cstdint>

// The demo's loading path for one fuzz input: the bytes written to a file named with the
// format's extension, checked with a fresh TImageBudget against the GL's GL_MAX_TEXTURE_SIZE, as
// the program checks each image, and when admitted loaded with ilutGLLoadImage, as the program
// loads it, and the texture deleted. LLVMFuzzerInitialize (in the harness) makes the GL context
// once: a GLUT window on the X display in DISPLAY.
void LoadAsTheDemoDoes(const uint8_t *data, size_t size, const char *extension);
