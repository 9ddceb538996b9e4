// What the fuzz targets share: a scratch folder, an application record over
// it with a clock that never moves, and the check that stops a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/app.h"

namespace tallywren::fuzz {

// A folder made on first use and removed when the process exits. It is on a
// memory file system where there is one, since every save syncs its file.
const std::string& scratchFolder();

// Made on first use and kept for the life of the process: data folder
// <scratch>/config/tallywren, program path /usr/bin/tallywren, time zone UTC,
// and a PATH of one empty folder, so no action can start a desktop tool.
App& fuzzApp();

// Back to default settings, an empty day record and fresh timers, with
// settings.json, state.json and the sign-in entry removed, so that every
// input starts from the same place. REQUIRES: app.mu held.
void resetApp(App& app);

// `input` with every "PORT" replaced by the digits of `port`, so that inputs
// can name the server's own host whatever port it has.
std::string withPort(std::string_view input, std::uint16_t port);

// The statuses the server answers with: 100, 200, 400, 403, 404, 405, 431.
bool knownStatus(unsigned status);

// Whether the file exists.
bool exists(const std::string& path);

// Stops the run with `what` on standard error when `holds` is false;
// libFuzzer then keeps the input as a crash.
void require(bool holds, const char* what);

}  // namespace tallywren::fuzz
