// The address of the local page, with an optional reminder mode.
#pragma once

#include <string>
#include <string_view>

#include "model/app.h"

namespace tallywren {

// "http://127.0.0.1:PORT/", then "?mode=" and `mode` (unescaped) when it is
// not empty. REQUIRES: app.server is set.
inline std::string uiURL(const App& app, std::string_view mode) {
  std::string url = "http://127.0.0.1:" + std::to_string(app.server->port()) + "/";
  if (!mode.empty()) url += "?mode=" + std::string(mode);
  return url;
}

}  // namespace tallywren
