#include "regular_file.h"

#include <windows.h>

TRegularFile::TRegularFile(const char *path) {
  // Opening never waits: a pipe's name opens at once or fails, and a device name (NUL, CON, COM1,
  // also data\NUL.png) opens the device, which the type check below then refuses. FILE_SHARE_READ
  // lets other readers share the file, and keeps writers out while it is read.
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
