/*
 * Binds the record text format to files: reading fetches the whole file and decodes it over the
 * record, prefixing decode errors with the path; writing serialises the record and replaces the
 * file atomically with mode 0600. saveConfig writes before it assigns app.cfg, and saveState
 * discards any write error.
 */
#include "model/record_file.h"

#include "model/record_text.h"
#include "os/file.h"

namespace tallywren {
namespace {

// Errors name the file, so a reader knows which one is damaged.
template <class Record>
std::expected<void, std::string> readRecord(const std::string& path, Record& record) {
  auto text = readFile(path);
  // Read errors pass on as readFile gives them; only decode errors get the path added here.
  if (!text) return std::unexpected(text.error());
  if (auto read = readRecordText(*text, record); !read) return std::unexpected(path + ": " + read.error());
  return {};
}

}  // namespace

std::expected<void, std::string> readJSON(const std::string& path, Config& cfg) { return readRecord(path, cfg); }
std::expected<void, std::string> readJSON(const std::string& path, State& state) { return readRecord(path, state); }

std::expected<void, std::string> writeJSON(const std::string& path, const Config& cfg) {
  return writeFileAtomically(path, recordText(cfg), 0600);
}

std::expected<void, std::string> writeJSON(const std::string& path, const State& state) {
  return writeFileAtomically(path, recordText(state), 0600);
}

std::expected<void, std::string> saveConfig(App& app, Config cfg) {
  if (auto written = writeJSON(app.configPath, cfg); !written)
    return std::unexpected("cannot save the settings: " + written.error());
  app.cfg = std::move(cfg);
  return {};
}

void saveState(const App& app) { (void)writeJSON(app.statePath, app.state); }

}  // namespace tallywren
