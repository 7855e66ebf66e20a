// The write watch built with the undefined-behaviour sanitizer (see tests/CMakeLists.txt): the
// kernel packs fanotify events back to back, and an event with a file handle is not a multiple
// of eight bytes long, so the events after the first lie misaligned in the buffer. Two writers'
// events, one of them another process's, must be read without a misaligned access and still
// tell the other process's write from ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/ForeignWriteWatch.h"

namespace quillory {
namespace {

TEST(WriteWatchSanitized, ReadsEventsThatLieMisalignedInTheBuffer) {
  char folder[] = "/tmp/quillory-watch-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/file";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ForeignWriteWatch watch(fd);
  if (!watch.Active()) {
    ::close(fd);
    if (std::getenv("QUILLORY_NO_SKIP")) FAIL() << "no unprivileged fanotify here";
    GTEST_SKIP() << "no unprivileged fanotify on this kernel or file system";
  }
  EXPECT_FALSE(watch.ForeignWritesSince());
  ASSERT_EQ(::pwrite(fd, "ours", 4, 0), 4);
  EXPECT_FALSE(watch.ForeignWritesSince()) << "our own write taken for another's";
  // Ours first, then another process's: its event is the second in the buffer.
  ASSERT_EQ(::pwrite(fd, "ours", 4, 0), 4);
  const pid_t child = fork();
  if (child == 0) _exit(::pwrite(fd, "theirs", 6, 8) == 6 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(watch.ForeignWritesSince()) << "another process's write went unseen";
  EXPECT_FALSE(watch.ForeignWritesSince());
  ::close(fd);
  ::unlink(path.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace quillory
