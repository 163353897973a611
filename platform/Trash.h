// The freedesktop Trash: the home Trash when the file lives on its file
// system, else $topdir/.Trash-$uid on the file's own one, so that a file goes
// there by rename. Each file gets an info/<name>.trashinfo with its original
// path (percent-encoded) and the deletion date. Paths are bytes.
#pragma once

#include <string>

namespace pelora::fileops {

struct TrashedItem {
    std::string file;  // the item inside the Trash's files/
    std::string info;  // its .trashinfo
};

// 0 or the errno of what failed; then the item is where it was.
[[nodiscard]] int MoveToTrash(const std::string& path, TrashedItem& trashed);

}  // namespace pelora::fileops
