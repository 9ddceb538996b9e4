// Finding the user's own code editor in the process table, cheaply enough to
// do every two seconds all day.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "os/unique_fd.h"

namespace tallywren {

// Lists the process table under a /proc root and reads the comm names of the
// processes of one user. An editor process is one whose comm name,
// lower-cased and trimmed of white space, is exactly "code" or
// "code-insiders".
//
// The comm files of that user's processes stay open between scans, up to a
// budget of descriptors, and are read again at offset 0: the kernel writes
// the name afresh at each read, so a renamed or exec'd process shows its new
// name, and an ended one fails the read. Past the budget, comm files are
// opened at each scan. A process counts as the same one while its folder
// keeps its inode; a number that comes back with a new folder is a new
// process. The owner of a process is the owner of its comm file when first
// opened. Calls must not overlap.
class EditorScan {
 public:
  EditorScan(std::string procRoot, uid_t owner, std::size_t descriptorBudget);
  EditorScan(const EditorScan&) = delete;
  EditorScan& operator=(const EditorScan&) = delete;

  // An editor process of the owner exists; false when the table cannot be
  // listed. The editor found last time is looked at before the listing.
  bool editorRunning();

  // Whether process `pid` (its number as the table names it) is an editor
  // of the owner; nothing when it cannot be read.
  std::optional<bool> isOwnEditor(const std::string& pid);

 private:
  struct Entry {
    ino_t folder;    // inode of ROOT/PID when first seen
    bool own;        // owned by `owner_`
    UniqueFd comm;   // kept open, or closed when past the budget or not own
    unsigned seen;   // the listing that last saw it
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  using Entries = std::unordered_map<std::string, Entry, NameHash, std::equal_to<>>;

  int rootFd();
  bool scanListing();
  std::optional<bool> visit(int dirFd, std::string_view name, ino_t folder);
  Entries::iterator admit(int dirFd, std::string_view name, ino_t folder, UniqueFd& comm);
  void forget(Entries::iterator entry);

  std::string procRoot_;
  uid_t owner_;
  std::size_t budget_;
  std::size_t kept_ = 0;
  unsigned listing_ = 0;
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, CloseDir> dir_;  // the root, kept open too
  Entries entries_;
  std::string lastEditor_;  // name of the editor found last time, or empty
};

// The most comm descriptors a scan keeps: a quarter of this process's soft
// limit on open files, and never more than 1024, so that the server and the
// saves always have the rest.
std::size_t keptDescriptorBudget();

}  // namespace tallywren
