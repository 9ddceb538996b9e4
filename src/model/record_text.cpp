#include "model/record_text.h"

#include <boost/json/monotonic_resource.hpp>

#include "model/json_codec.h"
#include "model/json_text.h"

namespace tallywren {
namespace {

namespace json = boost::json;

// A record's tree lives only while its text is read or written, so it is
// built in one block, on the stack while it fits, instead of a heap block
// for each member.
class TreeMemory {
 public:
  TreeMemory() : resource_(buffer_, sizeof buffer_) {}
  json::storage_ptr storage() { return json::storage_ptr(&resource_); }

 private:
  unsigned char buffer_[4096];
  json::monotonic_resource resource_;
};

template <class Record>
std::string textOf(const Record& record) {
  TreeMemory memory;
  return writeJsonText(toJson(record, memory.storage()), JsonLayout::indented);
}

}  // namespace

std::string recordText(const Config& cfg) { return textOf(cfg); }
std::string recordText(const State& state) { return textOf(state); }

std::expected<void, std::string> readRecordText(std::string_view text, Config& cfg) {
  TreeMemory memory;
  auto value = parseJsonText(text, memory.storage());
  if (!value) return std::unexpected(value.error());
  return decodeOnto(*value, cfg, WholeNumbers::integerLiteral, "settings");
}

std::expected<void, std::string> readRecordText(std::string_view text, State& state) {
  TreeMemory memory;
  auto value = parseJsonText(text, memory.storage());
  if (!value) return std::unexpected(value.error());
  return decodeOnto(*value, state, "state");
}

}  // namespace tallywren
