#include "model/record_text.h"

#include "model/json_codec.h"
#include "model/json_text.h"

namespace tallywren {

std::string recordText(const Config& cfg) { return writeJsonText(toJson(cfg), JsonLayout::indented); }
std::string recordText(const State& state) { return writeJsonText(toJson(state), JsonLayout::indented); }

std::expected<void, std::string> readRecordText(std::string_view text, Config& cfg) {
  auto value = parseJsonText(text);
  if (!value) return std::unexpected(value.error());
  return decodeOnto(*value, cfg, WholeNumbers::integerLiteral, "settings");
}

std::expected<void, std::string> readRecordText(std::string_view text, State& state) {
  auto value = parseJsonText(text);
  if (!value) return std::unexpected(value.error());
  return decodeOnto(*value, state, "state");
}

}  // namespace tallywren
