// Instants as RFC 3339 text in local time, as the status object shows them.
#pragma once

#include <optional>
#include <string>

#include "model/instant.h"

namespace tallywren {

// "2024-05-06T14:03:07.25+02:00": the fraction only when not zero, without
// trailing zeros; "Z" for a zero offset. No instant gives
// "0001-01-01T00:00:00Z".
std::string formatRfc3339(const std::optional<Instant>& instant);

}  // namespace tallywren
