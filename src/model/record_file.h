// settings.json and state.json: reading them over current values, and
// writing them whole.
#pragma once

#include <expected>
#include <string>

#include "model/app.h"
#include "model/config.h"
#include "model/state.h"

namespace tallywren {

// Decodes the whole file over the record's current values. Nothing is
// applied unless the file holds exactly one JSON value; members of the wrong
// kind are skipped and reported as the error.
std::expected<void, std::string> readJSON(const std::string& path, Config& cfg);
std::expected<void, std::string> readJSON(const std::string& path, State& state);

// Writes the record indented by two spaces, fields in declared order,
// atomically; a new file gets mode 0600, an existing one keeps its mode.
std::expected<void, std::string> writeJSON(const std::string& path, const Config& cfg);
std::expected<void, std::string> writeJSON(const std::string& path, const State& state);

// Writes `cfg` to settings.json and only then puts it in force, so that the
// settings in force are always those the next start reads; on failure
// nothing changes and the error names the cause.
std::expected<void, std::string> saveConfig(App& app, Config cfg) REQUIRES(app.mu);

// Best-effort save of the day record: a failure leaves the record in memory
// in force until the next save.
void saveState(const App& app) REQUIRES(app.mu);

}  // namespace tallywren
