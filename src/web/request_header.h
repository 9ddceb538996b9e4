// What the server takes from a request header as soon as it is in, before
// any of the body.
#pragma once

#include <boost/beast/http/message.hpp>
#include <optional>

#include "web/router.h"

namespace tallywren {

using RequestHeader = boost::beast::http::request_header<>;

// The request as the handlers see it, its body still empty; nothing when
// the header names Host or Origin more than once, which is a bad request:
// which of the two would count is a guess, and no client of ours sends two.
std::optional<HttpRequest> requestFromHeader(const RequestHeader& header);

// Whether the client waits for "100 Continue" before it sends the body.
bool expectsContinue(const RequestHeader& header);

}  // namespace tallywren
