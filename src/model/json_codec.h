// The stored records as JSON values, and JSON values decoded onto records.
#pragma once

#include <boost/json/value.hpp>
#include <expected>
#include <string>
#include <string_view>

#include "model/config.h"
#include "model/state.h"

namespace tallywren {

boost::json::value toJson(const Config& cfg);
boost::json::value toJson(const State& state);

// How a whole-number field takes a JSON number: settings.json wants an
// integer literal (45, not 45.0 or 4.5e1); the page's save sends what its
// number fields hold, so there a zero fraction is accepted too.
enum class WholeNumbers { integerLiteral, zeroFraction };

// Decodes `value` over the current fields of the record. Members are matched
// to fields by name, exactly or else regardless of letter case; absent
// members and unknown names change nothing; null keeps a field, except the
// schedule, which it empties. A member of the wrong kind leaves its field and
// decoding goes on; the first such problem is returned, naming the member
// under `label` ("config.reminderMinutes must be a whole number").
std::expected<void, std::string> decodeOnto(const boost::json::value& value, Config& cfg, WholeNumbers numbers,
                                            std::string_view label);
std::expected<void, std::string> decodeOnto(const boost::json::value& value, State& state, std::string_view label);

}  // namespace tallywren
