#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TRegularFile::TRegularFile(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
    return;
  // O_NONBLOCK keeps open() from waiting should the path be swapped for a FIFO meanwhile; fstat
  // then checks what was actually opened.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return;
  }
  Handle = fd;
  FileSize = uint64_t(st.st_size);
}

TRegularFile::~TRegularFile() {
  if (IsOpen())
    close(int(Handle));
}

bool TRegularFile::ReadAt(uint64_t offset, void *out, size_t n) const {
  auto *to = static_cast<char *>(out);
  while (n > 0) {
    const ssize_t got = pread(int(Handle), to, n, off_t(offset));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false; // an error, or the file shrank
    to += got;
    offset += uint64_t(got);
    n -= size_t(got);
  }
  return true;
}
