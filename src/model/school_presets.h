// The two schools' preset links: "pow" (PoW) and "cot" (CoT).
#pragma once

#include <string>
#include <string_view>

#include "model/config.h"

namespace tallywren {

struct SchoolPreset {
  std::string code;
  std::string loginUrl;
  std::string printUrl;
  std::string topUpUrl;
  std::string libraryUrl;
};

// "cot" exactly gives the second school; any other text the first.
const SchoolPreset& schoolPreset(std::string_view provider);

// The code of the school that `provider` picks: "cot" or "pow".
inline const std::string& schoolCode(std::string_view provider) { return schoolPreset(provider).code; }

// The first school's course page, the default shared check-in link.
std::string defaultCheckinUrl();

enum class LoginLink { keep, replace };

// Sets SchoolProvider and the three student tools (and, when asked, the login
// link) to the school's preset. Nothing else changes.
void applySchoolDefaults(Config& cfg, std::string_view provider, LoginLink login);

}  // namespace tallywren
