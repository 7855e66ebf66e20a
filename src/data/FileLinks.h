#pragma once

#include <string>

namespace quillory {

// The file a path names once the symbolic links of its last part are followed, through any
// chain of them (the folders on the way the kernel follows anyway). A link that names no file
// yet gives the path it names, so that a writer makes that file; a loop gives the path where
// it was given up, whose opening then fails with the kernel's own message. Files that are
// replaced by a rename (an export, the settings) are written at this path, so that a link the
// user made stays a link.
std::string FollowLinks(const std::string& path);

// The folder part of a path as the kernel reads it: "." for a bare name, "/" for a file in the
// root; for the folder a file beside the named one is made in.
std::string FolderOf(const std::string& path);

}  // namespace quillory
