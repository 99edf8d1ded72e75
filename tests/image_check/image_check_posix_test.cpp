// The image check on POSIX systems: a device or a FIFO where an image should be is refused, and
// at once; and how much memory a check takes.

#include "check_peak.h"
#include "image_check.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

// The child starts with the test process's resident pages and its free heap: it returns the free
// memory and, where the system allows, restarts its peak from there, so that what the check
// allocates shows even when it is a few MiB.
long CheckPeakKiB(const std::string &path, int maxTexture) {
  const pid_t child = fork();
  if (child == 0) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    _exit(ImageFileLooksLoadable(path.c_str(), maxTexture) ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
    return -1;
  return usage.ru_maxrss;
}

namespace {

namespace fs = std::filesystem;

class PosixSpecialFile : public testing::Test {
protected:
  void SetUp() override {
    Dir = MakeTemporaryDirectory("image_check_posix_test.");
    ASSERT_FALSE(Dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
  fs::path Dir;
};

// A device node of its own named like an image, so that only the check of what the file is can
// refuse it. Making one takes the right to make device nodes (root, in most set-ups).
TEST_F(PosixSpecialFile, DeviceIsRefused) {
  const std::string path = (Dir / "zero.png").string();
  if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  EXPECT_FALSE(ImageFileLooksLoadable(path.c_str(), 64));
}

TEST_F(PosixSpecialFile, LinkToDeviceIsRefused) {
  const fs::path link = Dir / "zero.tga";
  fs::create_symlink("/dev/zero", link);
  EXPECT_FALSE(ImageFileLooksLoadable(link.string().c_str(), 64));
}

// A FIFO with no writer would block open() for ever: the check must refuse it at once.
TEST_F(PosixSpecialFile, FifoIsRefusedWithoutBlocking) {
  const std::string path = (Dir / "fifo.png").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  auto result = std::make_shared<std::promise<bool>>();
  std::future<bool> done = result->get_future();
  // Detached, so that a check stuck in open() fails this test instead of hanging the run.
  std::thread([result, path] {
    result->set_value(ImageFileLooksLoadable(path.c_str(), 64));
  }).detach();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
  EXPECT_FALSE(done.get());
}

} // namespace
