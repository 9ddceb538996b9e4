#include "app/port_file.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "desktop/launchers.h"
#include "model/page_address.h"
#include "model/text.h"
#include "os/file.h"

namespace tallywren {
namespace {

// The port the file names: bare digits, 1 to 65535, with white space around
// them at most. Anything else would put other text into the address.
std::optional<std::uint16_t> portIn(std::string_view content) {
  std::string_view digits = trimSpace(content);
  unsigned port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

void writePortFile(const std::string& path, std::uint16_t port) {
  (void)writeFileAtomically(path, std::to_string(port), 0600);
}

bool openExisting(const std::string& dataDir) {
  auto content = readFile((std::filesystem::path(dataDir) / "port").string());
  if (!content) return false;
  std::optional<std::uint16_t> port = portIn(*content);
  if (!port) return false;
  (void)openBrowser(uiURL(*port, ""));
  return true;
}

}  // namespace tallywren
