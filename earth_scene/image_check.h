#pragma once

// Checks an image file before it is handed to the image library, which hangs, loops or crashes on
// some inputs (a FIFO, a truncated PNG, a header with huge dimensions). True when the path names a
// regular file of bounded size whose own header gives dimensions of at most maxTextureSize per side
// and a bounded pixel count, and whose structure lies within the file (PNG chunks up to IEND, JPEG
// segments up to the frame header, an uncompressed TGA long enough for its pixels).
bool ImageFileLooksLoadable(const char *path, int maxTextureSize);
