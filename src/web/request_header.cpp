/*
 * Takes from a Beast request header, before any body is read, the fields the router checks, and
 * tells whether the client is waiting for "100 Continue".
 */
#include "web/request_header.h"

#include <boost/beast/core/string.hpp>
#include <string>

namespace tallywren {

namespace http = boost::beast::http;

std::optional<HttpRequest> requestFromHeader(const RequestHeader& header) {
  if (header.count(http::field::host) > 1 || header.count(http::field::origin) > 1) return std::nullopt;
  HttpRequest request;
  request.method = std::string(header.method_string());
  request.target = std::string(header.target());
  // A missing Host gives an empty string, which the router's ownHost then refuses.
  request.host = std::string(header[http::field::host]);
  if (auto origin = header.find(http::field::origin); origin != header.end())
    request.origin = std::string(origin->value());
  return request;
}

bool expectsContinue(const RequestHeader& header) {
  // Only HTTP/1.1 counts; Beast writes that version as 11. The Expect value is compared without
  // regard to case.
  return header.version() == 11 && boost::beast::iequals(header[http::field::expect], "100-continue");
}

}  // namespace tallywren
