#pragma once

// Checks an image file before it is handed to the image library (DevIL 1.7.8), which hangs, loops
// or crashes on some inputs (a FIFO, a truncated PNG, a header with huge dimensions). True when
// the path names a regular file of at most 64 MiB whose extension (png, jpg, jpeg or tga, in any
// case: the one DevIL picks its decoder by) matches its content, whose own header gives dimensions
// of 1 to maxTextureSize per side and at most 2^28 bytes as RGBA, and whose structure lies within
// the file (PNG chunks from IHDR up to IEND, JPEG segments up to the frame header, TGA pixel data
// long enough for every pixel). Colour-mapped TGAs are refused. Never blocks.
bool ImageFileLooksLoadable(const char *path, int maxTextureSize);
