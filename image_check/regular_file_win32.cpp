#include "regular_file.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

bool SameLetters(const char *name, const char *upper, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i])
      return false;
  return true;
}

// Whether path's last part is one of the names Windows keeps for its devices: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9, in any case, with any extension (the name ends at its first dot or
// colon, trailing spaces dropped), in any folder.
bool NamesDevice(const char *path) {
  const char *name = path;
  for (const char *c = path; *c; ++c)
    if (*c == '\\' || *c == '/')
      name = c + 1;
  size_t length = std::strcspn(name, ".:");
  while (length > 0 && name[length - 1] == ' ')
    --length;
  if (length == 3)
    for (const char *device : {"CON", "PRN", "AUX", "NUL"})
      if (SameLetters(name, device, 3))
        return true;
  return length == 4 && (SameLetters(name, "COM", 3) || SameLetters(name, "LPT", 3)) &&
         name[3] >= '1' && name[3] <= '9';
}

} // namespace

TRegularFile::TRegularFile(const char *path) {
  // A device name is refused without opening it: opening a serial or parallel port has effects of
  // its own (its control lines change) and may wait on the hardware.
  if (NamesDevice(path))
    return;
  // Opening never waits: a pipe's name opens at once or fails, and any other device is refused by
  // the type check below. FILE_SHARE_READ lets other readers share the file, and keeps writers out
  // while it is read.
  const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return;
  BY_HANDLE_FILE_INFORMATION info;
  const bool isDiskFile = GetFileType(handle) == FILE_TYPE_DISK &&
                          GetFileInformationByHandle(handle, &info) &&
                          !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const uint64_t size = isDiskFile ? uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow : 0;
  if (size == 0) {
    CloseHandle(handle);
    return;
  }
  Handle = reinterpret_cast<intptr_t>(handle);
  FileSize = size;
}

TRegularFile::~TRegularFile() {
  if (IsOpen())
    CloseHandle(reinterpret_cast<HANDLE>(Handle));
}

bool TRegularFile::ReadAt(uint64_t offset, void *out, size_t n) const {
  auto *to = static_cast<char *>(out);
  while (n > 0) {
    // The offset travels with each read, as pread's does, so reads never depend on a file pointer.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    const DWORD piece = n > MAXDWORD ? MAXDWORD : DWORD(n);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(Handle), to, piece, &got, &at) || got == 0)
      return false; // an error, or the file shrank
    to += got;
    offset += got;
    n -= got;
  }
  return true;
}
