/*
 * Answers the interface API. A GET returns a snapshot of the settings, the state and the runtime
 * flags as JSON. A POST decodes a JSON request and runs its action under app.mu. Any other method
 * gets 405. Answers are compact JSON with a trailing newline, except the plain-text errors.
 */
#include "web/interface.h"

#include <cmath>

#include "build_settings.h"
#include "desktop/autostart.h"
#include "model/json_codec.h"
#include "model/json_text.h"
#include "model/rfc3339.h"
#include "model/school_day.h"
#include "web/actions.h"

namespace tallywren {
namespace {

namespace json = boost::json;

HttpAnswer jsonAnswer(unsigned status, const json::value& value) {
  return {status, {{"Content-Type", "application/json"}}, writeJsonText(value, JsonLayout::compact) + "\n"};
}

// 1e400 reads as infinity, which no JSON text can carry back out.
bool allFinite(const json::value& value) {
  // Only doubles can be non-finite; arrays and objects are walked recursively to reach every
  // nested number.
  if (value.is_double()) return std::isfinite(value.get_double());
  if (value.is_array()) {
    for (const json::value& element : value.get_array())
      if (!allFinite(element)) return false;
  }
  if (value.is_object()) {
    for (const auto& member : value.get_object())
      if (!allFinite(member.value())) return false;
  }
  return true;
}

// The first JSON value of the body, which must be an object or null; what
// follows it is ignored.
std::optional<json::value> decodeRequest(std::string_view body) {
  std::optional<json::value> value = parseFirstJsonValue(body);
  // Null is accepted and treated as a request with no members, which then fails as an unknown
  // action.
  if (!value || !(value->is_object() || value->is_null()) || !allFinite(*value)) return std::nullopt;
  return value;
}

HttpAnswer runPostedAction(App& app, std::string_view body) EXCLUDES(app.mu) {
  std::optional<json::value> request = decodeRequest(body);
  if (!request) return plainTextError(400, "bad request");
  // Static, so the reference stays valid when the request is null.
  static const json::object kNoMembers;
  const json::object& members = request->is_object() ? request->get_object() : kNoMembers;
  const json::value* action = members.if_contains("action");
  std::string name = action != nullptr && action->is_string() ? std::string(action->get_string()) : "";

  ActionResult result;
  {
    // The time and the school day are read under the same lock the action runs under, so they
    // agree with each other.
    MutexLock lock(app.mu);
    Instant now = app.clock.now();
    result = runAction(app, name, members, now, schoolDayKey(now));
  }
  // For example, an unknown name answers 400 with an error of "unknown action" and ok false.
  if (!result) return jsonAnswer(400, json::object{{"error", result.error()}, {"ok", false}});
  return jsonAnswer(200, json::object{{"ok", true}});
}

}  // namespace

json::object statusPayload(App& app) {
  Config cfg;
  State state;
  bool paused;
  std::optional<Instant> breakUntil;
  bool autostart;
  std::string key;
  {
    // Copies are taken under the lock and the JSON is built after it is released, so the hold
    // stays short.
    MutexLock lock(app.mu);
    key = schoolDayKey(app.clock.now());
    cfg = app.cfg;
    state = app.state;
    paused = app.rt.Paused;
    breakUntil = app.rt.BreakUntil;
    autostart = autostartEnabled(app.dataDir);
  }
  return {
      {"autostart", autostart},
      {"breakUntil", formatRfc3339(breakUntil)},
      {"checkedInToday", state.DoneDate == key},
      {"checkedOutToday", state.CheckoutDate == key},
      {"config", toJson(cfg)},
      {"paused", paused},
      {"state", toJson(state)},
      {"version", build::kVersion},
  };
}

HttpAnswer handleAPI(App& app, std::string_view method, std::string_view body) {
  if (method == "GET") return jsonAnswer(200, statusPayload(app));
  if (method == "POST") return runPostedAction(app, body);
  return plainTextError(405, "method not allowed");
}

}  // namespace tallywren
