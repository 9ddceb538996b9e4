#include "model/record_text.h"

#include <boost/json/monotonic_resource.hpp>

#include "model/json_codec.h"
#include "model/json_text.h"

namespace tallywren {
namespace {

namespace json = boost::json;

// The text's tree lives only while it is decoded onto the record, so it is
// built in one block, on the stack while it fits, instead of a heap block
// for each member.
template <class Decode>
std::expected<void, std::string> readTree(std::string_view text, const Decode& decode) {
  unsigned char buffer[4096];
  json::monotonic_resource memory(buffer, sizeof buffer);
  auto value = parseJsonText(text, json::storage_ptr(&memory));
  if (!value) return std::unexpected(value.error());
  return decode(*value);
}

}  // namespace

std::string recordText(const Config& cfg) { return writeJsonText(toJson(cfg), JsonLayout::indented); }
std::string recordText(const State& state) { return writeJsonText(toJson(state), JsonLayout::indented); }

std::expected<void, std::string> readRecordText(std::string_view text, Config& cfg) {
  return readTree(text, [&](const json::value& value) {
    return decodeOnto(value, cfg, WholeNumbers::integerLiteral, "settings");
  });
}

std::expected<void, std::string> readRecordText(std::string_view text, State& state) {
  return readTree(text, [&](const json::value& value) { return decodeOnto(value, state, "state"); });
}

}  // namespace tallywren
