#include "model/record_file.h"

#include "model/json_codec.h"
#include "model/json_text.h"
#include "os/file.h"

namespace tallywren {
namespace {

template <class Record, class Decode>
std::expected<void, std::string> readRecord(const std::string& path, Record& record, Decode decode) {
  auto text = readFile(path);
  if (!text) return std::unexpected(text.error());
  auto value = parseJsonText(*text);
  if (!value) return std::unexpected(path + ": " + value.error());
  return decode(*value, record);
}

std::expected<void, std::string> writeValue(const std::string& path, const boost::json::value& value) {
  return writeFileAtomically(path, writeJsonText(value, JsonLayout::indented), 0600);
}

}  // namespace

std::expected<void, std::string> readJSON(const std::string& path, Config& cfg) {
  return readRecord(path, cfg, [](const boost::json::value& value, Config& record) {
    return decodeOnto(value, record, WholeNumbers::integerLiteral, "settings");
  });
}

std::expected<void, std::string> readJSON(const std::string& path, State& state) {
  return readRecord(path, state,
                    [](const boost::json::value& value, State& record) { return decodeOnto(value, record, "state"); });
}

std::expected<void, std::string> writeJSON(const std::string& path, const Config& cfg) {
  return writeValue(path, toJson(cfg));
}

std::expected<void, std::string> writeJSON(const std::string& path, const State& state) {
  return writeValue(path, toJson(state));
}

std::expected<void, std::string> saveConfig(App& app, Config cfg) {
  if (auto written = writeJSON(app.configPath, cfg); !written)
    return std::unexpected("cannot save the settings: " + written.error());
  app.cfg = std::move(cfg);
  return {};
}

void saveState(const App& app) { (void)writeJSON(app.statePath, app.state); }

}  // namespace tallywren
