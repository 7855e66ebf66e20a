#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace quillory::testing {

// A real file system of `bytes` (tmpfs) to fill up, mounted on a fresh temporary folder inside
// a mount namespace of this process's own, so the mount vanishes with the process and no other
// test or tree ever sees it. Needs root (tests run as root in CI). Call it before the process
// starts threads. Returns the folder, or an empty string with *why set.
inline std::string MountSmallDisk(size_t bytes, std::string* why) {
  if (geteuid() != 0) {
    *why = "needs root to mount a small file system";
    return {};
  }
  static bool unshared = false;
  if (!unshared) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
      *why = std::string("cannot make a mount namespace: ") + std::strerror(errno);
      return {};
    }
    unshared = true;
  }
  char pattern[] = "/tmp/quillory-small-disk-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *why = std::string("mkdtemp: ") + std::strerror(errno);
    return {};
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", pattern, "tmpfs", 0, options.c_str()) != 0) {
    *why = std::string("cannot mount tmpfs: ") + std::strerror(errno);
    rmdir(pattern);
    return {};
  }
  return pattern;
}

inline void UnmountSmallDisk(const std::string& folder) {
  if (folder.empty()) return;
  umount2(folder.c_str(), MNT_DETACH);
  rmdir(folder.c_str());
}

// Fills the file system holding `folder` to the last byte with one file; returns its name.
inline std::string FillDisk(const std::string& folder) {
  const std::string filler = folder + "/filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return filler;
  static const char block[65536] = {};
  for (size_t size : {sizeof block, size_t{512}, size_t{1}}) {
    while (write(fd, block, size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
  return filler;
}

}  // namespace quillory::testing
