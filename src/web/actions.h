// The actions of the interface, each a change to the records under the one
// lock, with the file write that follows it.
#pragma once

#include <boost/json/object.hpp>
#include <expected>
#include <string>
#include <string_view>

#include "model/app.h"

namespace tallywren {

using ActionResult = std::expected<void, std::string>;

// Carries out the action `name` with the members of its request, at `now`
// on the school day `key`; an unknown name fails with "unknown action" and
// changes nothing.
ActionResult runAction(App& app, std::string_view name, const boost::json::object& request, const Instant& now,
                       const std::string& key) REQUIRES(app.mu);

}  // namespace tallywren
