// Raw bytes as one request through the steps the server takes once the
// bytes have arrived, all in memory: Beast's request parser with the
// server's settings, the header checks and the router, then the body as far
// as the body limit. Beside http_request_fuzz, which goes through a real
// connection, this one runs thousands of times faster.
//
// "PORT" in an input stands for the server's port, as in http_request_fuzz,
// whose corpus and dictionary it shares.
#include <boost/asio/buffer.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_app.h"
#include "model/text.h"
#include "web/interface.h"
#include "web/request_body.h"
#include "web/request_header.h"
#include "web/router.h"

namespace tallywren::fuzz {
namespace {

namespace http = boost::beast::http;

constexpr std::uint16_t kPort = 47123;

bool hasHeader(const HttpAnswer& answer, std::string_view name) {
  for (const auto& [header, value] : answer.headers)
    if (header == name && !value.empty()) return true;
  return false;
}

// An answer made without the interface: a known status, a content type, and
// a refusal of every host but the server's own.
void checkDirectAnswer(const HttpRequest& request, const HttpAnswer& answer) {
  require(knownStatus(answer.status), "direct answer with a status outside the known set");
  require(hasHeader(answer, "Content-Type"), "direct answer without a content type");
  std::string host = toLowerAscii(request.host);
  std::string port = ":" + std::to_string(kPort);
  if (host != "127.0.0.1" + port && host != "localhost" + port)
    require(answer.status == 403, "a request for another host was not refused");
}

// The body as the server reads it: into a window of the body buffer, never
// past the limit.
void readBody(BodyParser& parser, std::string_view& rest) {
  std::string body;
  boost::beast::error_code error;
  while (!parser.is_done() && !rest.empty() && body.size() < kBodyLimit) {
    openBodyWindow(parser, body, 16384);
    size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
    keepBodyRead(parser, body);
    rest.remove_prefix(used);
    if (error == http::error::need_buffer) error = {};
    if (error || used == 0) return;
  }
  require(body.size() <= kBodyLimit, "a body past the limit was kept");
}

}  // namespace
}  // namespace tallywren::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywren;
  using namespace tallywren::fuzz;
  std::string input = withPort(std::string_view(reinterpret_cast<const char*>(data), size), kPort);
  std::string_view rest = input;

  BodyParser parser;
  parser.body_limit(boost::none);  // the server cuts bodies at kBodyLimit, as below
  boost::beast::error_code error;
  while (!parser.is_header_done() && !rest.empty()) {
    size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
    rest.remove_prefix(used);
    if (error == http::error::need_more) return 0;  // the server would wait for the rest
    if (error) return 0;                            // the server answers 400 or 431
  }
  if (!parser.is_header_done()) return 0;

  std::optional<HttpRequest> request = requestFromHeader(parser.get());
  if (!request) return 0;  // a repeated Host or Origin: 400
  if (std::optional<HttpAnswer> answer = answerDirectly(*request, kPort)) {
    checkDirectAnswer(*request, *answer);
    return 0;
  }
  std::optional<std::string> path = decodedPath(request->target);
  require(path && routeFor(*path) == Route::interface, "a request that is not for the interface went to it");
  readBody(parser, rest);
  return 0;
}
