/*
 * Grows a string in steps capped at kBodyLimit and points the Beast buffer_body parser at its new
 * tail, then trims whatever the parser left unwritten.
 */
#include "web/request_body.h"

#include <algorithm>

#include "web/interface.h"

namespace tallywren {

void openBodyWindow(BodyParser& parser, std::string& body, std::size_t chunk) {
  std::size_t start = body.size();
  body.resize(std::min(kBodyLimit, start + chunk));
  auto& window = parser.get().body();
  window.data = body.data() + start;
  window.size = body.size() - start;
}

// The parser's remaining body size is the unwritten end of the window.
void keepBodyRead(BodyParser& parser, std::string& body) { body.resize(body.size() - parser.get().body().size); }

}  // namespace tallywren
