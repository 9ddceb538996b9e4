#include "app/port_file.h"

#include <filesystem>

#include "desktop/launchers.h"
#include "model/text.h"
#include "os/file.h"

namespace tallywren {

void writePortFile(const std::string& path, std::uint16_t port) {
  (void)writeFileAtomically(path, std::to_string(port), 0600);
}

bool openExisting(const std::string& dataDir) {
  auto content = readFile((std::filesystem::path(dataDir) / "port").string());
  if (!content) return false;
  std::string_view port = trimSpace(*content);
  if (port.empty()) return false;
  (void)openBrowser("http://127.0.0.1:" + std::string(port) + "/");
  return true;
}

}  // namespace tallywren
