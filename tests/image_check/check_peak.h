#pragma once

#include <string>

// The peak resident size, in KiB, around the image check looking at path (maxTexture pixels a
// side at most): on POSIX systems that of a child process that does only this, on Windows that
// of this process up to the end of the check (the tests otherwise keep it small). Negative when
// it cannot be measured. A check that allocates much shows either way.
long CheckPeakKiB(const std::string &path, int maxTexture);
