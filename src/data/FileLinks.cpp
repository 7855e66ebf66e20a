/*
 * Resolves a path's final symbolic link one lstat and readlink at a time, and gives back the last
 * path reached whenever a step fails.
 */
#include "data/FileLinks.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quillory {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    // One byte more than the size lstat gave, so that a result filling the whole buffer shows the
    // link grew meanwhile and was cut short.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(length));
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

}  // namespace quillory
