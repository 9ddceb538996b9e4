/*
 * Manages the sign-in entry file. It builds the entry's path from the data folder, writes or
 * removes the entry, and reports whether it exists. The entry's Exec line runs the program with
 * --background, its path quoted when needed.
 */
#include "desktop/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "os/error.h"
#include "os/file.h"

namespace tallywren {
namespace {

std::string entryText(const std::string& programPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tallywren\n"
         "Comment=Student check-in, commit, break and checkout reminder\n"
         "Exec=" +
         shellEscapeDesktop(programPath) +
         " --background\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::string autostartPath(const std::string& dataDir) {
  // With a data folder of /home/u/.config/tallywren, the entry lands in
  // /home/u/.config/autostart/Tallywren.desktop.
  return (std::filesystem::path(dataDir).parent_path() / "autostart" / "Tallywren.desktop").lexically_normal().string();
}

std::string shellEscapeDesktop(std::string_view path) {
  // For example, /opt/my app/tw becomes "/opt/my app/tw", and a"b becomes "a\"b".
  if (path.find_first_of(" \t\"") == std::string_view::npos) return std::string(path);
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::expected<void, std::string> setAutostart(const std::string& dataDir, const std::string& programPath,
                                              Autostart wanted) {
  std::string path = autostartPath(dataDir);
  if (wanted == Autostart::off) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(systemError("remove", path, errno));
    return {};
  }
  // This is checked before any folder is made, so a failed lookup leaves the disk untouched.
  if (programPath.empty()) return std::unexpected(std::string("cannot find the path of the running program"));
  auto folder = makeDirectories(std::filesystem::path(path).parent_path().string(), 0755);
  if (!folder) return folder;
  // Mode 0644 lets the desktop session read the entry; its folder gets 0755, unlike the 0700 data
  // folder.
  return writeFileAtomically(path, entryText(programPath), 0644);
}

bool autostartEnabled(const std::string& dataDir) {
  struct stat info {};
  // A stat failure for any reason, such as a denied search permission, reads as disabled.
  return ::stat(autostartPath(dataDir).c_str(), &info) == 0;
}

}  // namespace tallywren
