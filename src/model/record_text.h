// The text form of settings.json and state.json, apart from the files: what
// a save writes and how a read decodes, byte for byte.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/config.h"
#include "model/state.h"

namespace tallywren {

// The record as JSON indented by two spaces, fields in declared order, with
// no line end after the closing brace.
std::string recordText(const Config& cfg);
std::string recordText(const State& state);

// Decodes `text` over the record's current values. Nothing is applied unless
// it holds exactly one JSON value; members of the wrong kind are skipped and
// the first of them is reported as the error.
std::expected<void, std::string> readRecordText(std::string_view text, Config& cfg);
std::expected<void, std::string> readRecordText(std::string_view text, State& state);

}  // namespace tallywren
