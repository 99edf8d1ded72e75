// Preloaded into the demo by the mutated-image test, which runs it under an address-space cap:
// any allocation that fails then ends the process with a message on standard error and SIGABRT.
// Without this a library that checks malloc's result would turn a request for gigabytes into a
// clean load failure, and reaching the cap would go unnoticed.

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
}

namespace {

// The text is put together by hand: formatting functions may allocate themselves.
[[noreturn]] void Trap(size_t size) {
  char text[80] = "allocation failed under the memory cap: ";
  size_t length = sizeof "allocation failed under the memory cap: " - 1;
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = char('0' + size % 10);
    size /= 10;
  } while (size);
  while (count)
    text[length++] = digits[--count];
  for (const char c : " bytes\n")
    if (c)
      text[length++] = c;
  (void)!write(STDERR_FILENO, text, length);
  abort();
}

void *Checked(void *block, size_t size) {
  if (!block && size)
    Trap(size);
  return block;
}

bool IsPowerOfTwo(size_t n) {
  return n && !(n & (n - 1));
}

} // namespace

extern "C" {

void *malloc(size_t size) noexcept {
  return Checked(__libc_malloc(size), size);
}

void *calloc(size_t count, size_t size) noexcept {
  void *block = __libc_calloc(count, size);
  if (!block && count && size)
    Trap(count > SIZE_MAX / size ? SIZE_MAX : count * size);
  return block;
}

// realloc(block, 0) frees the block and may return null.
void *realloc(void *block, size_t size) noexcept {
  return Checked(__libc_realloc(block, size), size);
}

void *memalign(size_t alignment, size_t size) noexcept {
  return Checked(__libc_memalign(alignment, size), size);
}

void *aligned_alloc(size_t alignment, size_t size) noexcept {
  return Checked(__libc_memalign(alignment, size), size);
}

int posix_memalign(void **block, size_t alignment, size_t size) noexcept {
  if (!IsPowerOfTwo(alignment) || alignment % sizeof(void *) != 0)
    return EINVAL;
  *block = Checked(__libc_memalign(alignment, size), size);
  return 0;
}

void *valloc(size_t size) noexcept {
  return Checked(__libc_valloc(size), size);
}

void *pvalloc(size_t size) noexcept {
  return Checked(__libc_pvalloc(size), size);
}
}
