// The status and action interface behind "/api/state" and "/api/action".
#pragma once

#include <boost/json/object.hpp>
#include <string_view>

#include "model/app.h"
#include "web/http_answer.h"

namespace tallywren {

// The largest request body read; only its first JSON value is decoded.
inline constexpr size_t kBodyLimit = 1 << 20;

// GET answers the status object; POST carries out the body's action; other
// methods are refused. Takes app.mu itself.
HttpAnswer handleAPI(App& app, std::string_view method, std::string_view body) EXCLUDES(app.mu);

// The status object, members in byte order. Holds app.mu only while it
// copies.
boost::json::object statusPayload(App& app) EXCLUDES(app.mu);

}  // namespace tallywren
