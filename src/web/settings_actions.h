// The three actions that change the settings: saving a whole set from the
// page, the first-use setup and loading a school preset.
#pragma once

#include <boost/json/object.hpp>
#include <string_view>

#include "model/app.h"
#include "web/actions.h"

namespace tallywren {

// "save-settings": applies the request's `config` onto a copy of the
// settings and puts the copy in force only if every check passes; the first
// failed check's message is the result.
ActionResult saveSettings(App& app, const boost::json::object& request, const Instant& now) REQUIRES(app.mu);

// "complete-onboarding": the setup's school preset and reminder choices,
// saved even when switching the sign-in entry fails.
ActionResult completeOnboarding(App& app, const boost::json::object& request) REQUIRES(app.mu);

// "apply-school-defaults": the preset of the request's school.
ActionResult loadSchoolPreset(App& app, const boost::json::object& request) REQUIRES(app.mu);

}  // namespace tallywren
