// The address of the local page, with an optional reminder mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallywren {

// "http://127.0.0.1:PORT/", then "?mode=" and `mode` (unescaped) when it is
// not empty.
inline std::string uiURL(std::uint16_t port, std::string_view mode) {
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  if (!mode.empty()) url += "?mode=" + std::string(mode);
  return url;
}

}  // namespace tallywren
