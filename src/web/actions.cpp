/*
 * Maps each interface action name to a handler over the shared App records; runAction looks the
 * name up and calls the handler with a context built from its own arguments. The handlers that
 * change runtime or saved state do so with app.mu held, and those that change the saved state
 * write it right after. The open-* handlers pass a configured link to openExternal and return its
 * result. The settings, onboarding, preset and autostart handlers hand their work to other
 * functions.
 */
#include "web/actions.h"

#include <functional>
#include <map>

#include "desktop/autostart.h"
#include "desktop/launchers.h"
#include "model/record_file.h"
#include "model/text.h"
#include "web/delayed_stop.h"
#include "web/settings_actions.h"

namespace tallywren {
namespace {

namespace json = boost::json;

// What an action is given; each action takes what it needs.
struct ActionContext {
  // All members are references to runAction's arguments, so a context is valid only during the one
  // call that builds it.
  App& app;
  const json::object& request;
  const Instant& now;
  const std::string& key;
};

using Action = std::function<ActionResult(const ActionContext&)>;

ActionResult done() { return {}; }

// The next commit reminder falls ReminderMinutes after from: from 9:00 with 30 minutes gives 9:30.
void restartCommitCount(App& app, const Instant& from) REQUIRES(app.mu) {
  app.rt.NextCommitReminder = from.plusMinutes(app.cfg.ReminderMinutes);
}

// An option without a link of its own opens the shared check-in link.
const std::string& optionLink(const Config& cfg, const std::string& link) {
  return isBlank(link) ? cfg.CheckinURL : link;
}

const std::map<std::string, Action, std::less<>>& actionTable() {
  // Built once, on first use; std::less<> lets find take the string_view name without building a
  // std::string.
  static const std::map<std::string, Action, std::less<>> table = {
      {"exit", [](const ActionContext& c) REQUIRES(c.app.mu) { startDelayedStop(c.app); return done(); }},
      {"resume",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         c.app.rt.BreakUntil.reset();
         // Counting restarts from now, since the break has just ended.
         restartCommitCount(c.app, c.now);
         return done();
       }},
      {"break-10",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         c.app.rt.BreakUntil = c.now.plusMinutes(10);
         // Counting starts at the end of the break: at 9:00 the break runs until 9:10, and the
         // next commit reminder comes at 9:10 plus ReminderMinutes.
         restartCommitCount(c.app, *c.app.rt.BreakUntil);
         return done();
       }},
      {"remind-15",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         c.app.rt.NextReminder = c.now.plusMinutes(15);
         return done();
       }},
      {"toggle-pause",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         c.app.rt.Paused = !c.app.rt.Paused;
         return done();
       }},
      {"checked-in",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         // Replaces the whole saved state with a fresh record built from today's key, then counts
         // commit reminders from now and saves.
         c.app.state = State{c.key, "", ""};
         restartCommitCount(c.app, c.now);
         saveState(c.app);
         return done();
       }},
      {"checked-out",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         // Only marks the checkout; the rest of the state is left as it is, checked in or not.
         c.app.state.CheckoutDate = c.key;
         saveState(c.app);
         return done();
       }},
      {"enable-today",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         // Clears every saved mark, makes the next reminder due at once, restarts the commit count
         // and saves.
         c.app.state = State{};
         c.app.rt.NextReminder = c.now;
         restartCommitCount(c.app, c.now);
         saveState(c.app);
         return done();
       }},
      {"open-login", [](const ActionContext& c) REQUIRES(c.app.mu) { return openExternal(c.app.cfg.LoginURL); }},
      {"open-option1",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         return openExternal(optionLink(c.app.cfg, c.app.cfg.Option1URL));
       }},
      {"open-option2",
       [](const ActionContext& c) REQUIRES(c.app.mu) {
         return openExternal(optionLink(c.app.cfg, c.app.cfg.Option2URL));
       }},
      {"open-tool1", [](const ActionContext& c) REQUIRES(c.app.mu) { return openExternal(c.app.cfg.Tool1URL); }},
      {"open-tool2", [](const ActionContext& c) REQUIRES(c.app.mu) { return openExternal(c.app.cfg.Tool2URL); }},
      {"open-tool3", [](const ActionContext& c) REQUIRES(c.app.mu) { return openExternal(c.app.cfg.Tool3URL); }},
      {"autostart-on",
       [](const ActionContext& c) { return setAutostart(c.app.dataDir, c.app.exePath, Autostart::on); }},
      {"autostart-off",
       [](const ActionContext& c) { return setAutostart(c.app.dataDir, c.app.exePath, Autostart::off); }},
      {"save-settings",
       [](const ActionContext& c) REQUIRES(c.app.mu) { return saveSettings(c.app, c.request, c.now); }},
      {"complete-onboarding",
       [](const ActionContext& c) REQUIRES(c.app.mu) { return completeOnboarding(c.app, c.request); }},
      {"apply-school-defaults",
       [](const ActionContext& c) REQUIRES(c.app.mu) { return loadSchoolPreset(c.app, c.request); }},
  };
  return table;
}

}  // namespace

ActionResult runAction(App& app, std::string_view name, const json::object& request, const Instant& now,
                       const std::string& key) {
  const auto& table = actionTable();
  auto action = table.find(name);
  // Nothing is run or saved for an unknown name.
  if (action == table.end()) return std::unexpected(std::string("unknown action"));
  return action->second(ActionContext{app, request, now, key});
}

}  // namespace tallywren
