#pragma once

#include <cstddef>
#include <cstdint>

// A regular file opened for reading, and nothing else: a folder, a FIFO, a socket or a device
// would block or never end in the image library, so none of them is opened. On Windows a name the
// system keeps for a device (CON, NUL, COM1 and the like, with any extension) is refused by the
// name alone.
class TRegularFile {
public:
  // Opens path when it names a regular file that is not empty; IsOpen tells whether it did.
  explicit TRegularFile(const char *path);
  ~TRegularFile();
  TRegularFile(const TRegularFile &) = delete;
  TRegularFile &operator=(const TRegularFile &) = delete;

  bool IsOpen() const { return Handle != Closed; }
  uint64_t Size() const { return FileSize; }

  // True when all n bytes at offset were read into out.
  bool ReadAt(uint64_t offset, void *out, size_t n) const;

private:
  static constexpr intptr_t Closed = -1;
  intptr_t Handle = Closed; // the system's handle of the open file
  uint64_t FileSize = 0;
};
