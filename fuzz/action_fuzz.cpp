// Action requests, from any bytes, posted to the interface as the page posts
// them. Every answer is 200 or 400 with its JSON or plain-text body; a
// refused action changes nothing; whatever was saved reads back as the record
// in force; and saved settings are ones that start-up keeps as they are.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_app.h"
#include "model/config.h"
#include "model/json_codec.h"
#include "model/json_text.h"
#include "model/load_repairs.h"
#include "model/record_file.h"
#include "web/interface.h"

namespace tallywren::fuzz {
namespace {

namespace json = boost::json;

// The action the body names, read here on its own: nothing when the body
// does not start with a JSON value, empty text when it names none.
std::optional<std::string> postedAction(std::string_view body) {
  std::optional<json::value> value = parseFirstJsonValue(body);
  if (!value) return std::nullopt;
  const json::value* action = value->is_object() ? value->get_object().if_contains("action") : nullptr;
  return action != nullptr && action->is_string() ? std::string(action->get_string()) : std::string();
}

std::string contentType(const HttpAnswer& answer) {
  for (const auto& [name, value] : answer.headers)
    if (name == "Content-Type") return value;
  return {};
}

void checkAnswerForm(const HttpAnswer& answer) {
  require(answer.status == 200 || answer.status == 400, "answer status is neither 200 nor 400");
  if (contentType(answer) != "application/json") {
    require(answer.status == 400 && answer.body == "bad request\n", "plain-text answer other than bad request");
    return;
  }
  auto value = parseJsonText(answer.body);
  require(value.has_value() && value->is_object(), "JSON answer does not parse as an object");
  const json::object& object = value->get_object();
  const json::value* ok = object.if_contains("ok");
  require(ok != nullptr && ok->is_bool() && ok->get_bool() == (answer.status == 200), "answer's ok does not match");
  if (answer.status == 400) {
    const json::value* error = object.if_contains("error");
    require(error != nullptr && error->is_string() && !error->get_string().empty(), "failure without an error");
  }
}

// A saved file must hold exactly the record in force.
void checkFilesMatch(const App& app) {
  if (exists(app.configPath)) {
    Config saved = defaultConfig();
    require(readJSON(app.configPath, saved).has_value(), "settings.json does not read back without error");
    require(saved == app.cfg, "settings.json differs from the settings in force");
  }
  if (exists(app.statePath)) {
    State saved;
    require(readJSON(app.statePath, saved).has_value(), "state.json does not read back without error");
    require(saved == app.state, "state.json differs from the day record in force");
  }
}

}  // namespace
}  // namespace tallywren::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywren;
  using namespace tallywren::fuzz;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> action = postedAction(body);
  // "exit" only starts the stop of a server this process does not run.
  if (action == "exit") return -1;

  App& app = fuzzApp();
  Config cfgBefore;
  State stateBefore;
  {
    std::lock_guard lock(app.mu);
    resetApp(app);
    cfgBefore = app.cfg;
    stateBefore = app.state;
  }

  HttpAnswer answer = handleAPI(app, "POST", body);
  checkAnswerForm(answer);
  require(action.has_value() || answer.body == "bad request\n", "a body that is not JSON was taken");

  Config cfgAfter;
  {
    std::lock_guard lock(app.mu);
    checkFilesMatch(app);
    // Only the first-use setup saves even when it fails (its sign-in entry step).
    if (answer.status == 400 && action != "complete-onboarding") {
      require(app.cfg == cfgBefore && app.state == stateBefore, "a refused action changed the records");
      require(!exists(app.configPath) && !exists(app.statePath), "a refused action wrote a file");
    }
    if (answer.status == 200 && action == "save-settings") {
      require(exists(app.configPath), "saved settings were not written");
      Config loaded = app.cfg;
      repairLoadedConfig(loaded);
      require(loaded == app.cfg, "start-up would repair settings that were saved as valid");
    }
    cfgAfter = app.cfg;
  }

  // The page reads the settings back through the status, whatever they hold.
  HttpAnswer status = handleAPI(app, "GET", "");
  require(status.status == 200, "status not answered");
  auto payload = parseJsonText(status.body);
  require(payload.has_value() && payload->is_object(), "status does not parse as an object");
  const json::value* config = payload->get_object().if_contains("config");
  require(config != nullptr && *config == toJson(cfgAfter), "status shows other settings than those in force");
  return 0;
}
