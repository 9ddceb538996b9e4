/*
 * Finds the data folder from the environment, failing only when neither variable is set to a
 * non-empty value.
 */
#include "app/config_home.h"

#include <cstdlib>
#include <filesystem>

namespace tallywren {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::expected<std::string, std::string> configHome() {
  std::filesystem::path folder;
  // An empty XDG_CONFIG_HOME counts as unset and falls through to HOME.
  if (std::string xdg = environment("XDG_CONFIG_HOME"); !xdg.empty()) {
    folder = std::filesystem::path(xdg) / "tallywren";
  } else if (std::string home = environment("HOME"); !home.empty()) {
    folder = std::filesystem::path(home) / ".config" / "tallywren";
  } else {
    return std::unexpected(std::string("HOME is not defined"));
  }
  // Normalising touches no disk; for example, "/home/u//.config/./tallywren" becomes
  // "/home/u/.config/tallywren".
  return folder.lexically_normal().string();
}

}  // namespace tallywren
