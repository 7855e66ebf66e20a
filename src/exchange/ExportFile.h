#pragma once

#include <string>
#include <string_view>

namespace quillory {

// A file an export writes, which replaces the file at `path` only when the export is complete
// (Commit): a failed or stopped export, or one killed on its way, leaves an existing file as it
// was.
//
// - The text goes to a temporary file beside the target, named ".<name>.quillory-XXXXXX" and
//   locked while it is written, which Commit renames over the target. Such files that no export
//   holds any more (one was killed) are removed when the next export to the same target starts;
//   an export still running keeps its own.
// - A target that is a symbolic link is followed, through any chain of links, to the file it
//   names, which is written; the link stays as it is.
// - Where no file can be made beside the target (a folder the user may not write) but the
//   target itself can be written, the text is held in memory and written over the target in
//   place at Commit, after which the old text is put back if the write fails.
// - A target that is no regular file (a pipe, a terminal, /dev/null) is written to as it is,
//   never replaced; a folder is refused.
//
// Raises AppError ("Cannot create PATH: ...", "Cannot write PATH: ...").
class ExportFile {
 public:
  explicit ExportFile(const std::string& path);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  void Write(std::string_view data);
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;
  void OpenTarget(int flags);
  void CreateTemporary();
  void CommitInPlace();

  enum class Way { kTemporary, kInPlace, kDirect };

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file written: path_ with its links followed
  Way way_ = Way::kTemporary;
  std::string temp_;  // the temporary file's path (kTemporary)
  int fd_ = -1;       // the temporary file, or the target
  std::string held_;  // the text (kInPlace)
  bool committed_ = false;
};

}  // namespace quillory
