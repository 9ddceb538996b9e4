/*
 * Carries out the settings actions on a copy of app.cfg. Each action decodes or picks members from
 * the posted JSON object, changes the copy and hands it to saveConfig; app.cfg is never written
 * directly here. saveSettings decodes a whole `config` member and runs checkSettings before
 * saving. completeOnboarding and loadSchoolPreset instead start from a school preset and take only
 * well-typed members, ignoring the rest. All three run under app.mu, as their declarations
 * require.
 */
#include "web/settings_actions.h"

#include <cmath>

#include "desktop/autostart.h"
#include "desktop/link_rule.h"
#include "model/clock_time.h"
#include "model/json_codec.h"
#include "model/record_file.h"
#include "model/school_presets.h"
#include "model/setting_limits.h"
#include "model/text.h"

namespace tallywren {
namespace {

namespace json = boost::json;

// Wraps a message as the error side of ActionResult; an empty `{}` is the success value.
ActionResult fail(std::string message) { return std::unexpected(std::move(message)); }

// The checks of a posted set of settings, in order; the first failure wins.
ActionResult checkSettings(const Config& cfg) {
  // Each whole-number setting is read through its pointer to member and tested against its own
  // range; the first one out of range returns its own message.
  for (const WholeSetting& setting : kWholeSettings)
    if (!setting.allows(cfg.*setting.field)) return fail(setting.rangeError());
  if (!clockMinutes(cfg.TypicalFinishTime)) return fail("typical finish time must be HH:MM");
  // The login link and the three tool links may not be blank; the check-in link and the two option
  // links may.
  const std::pair<const std::string*, BlankLink> links[] = {
      {&cfg.LoginURL, BlankLink::refused},   {&cfg.CheckinURL, BlankLink::allowed},
      {&cfg.Option1URL, BlankLink::allowed}, {&cfg.Option2URL, BlankLink::allowed},
      {&cfg.Tool1URL, BlankLink::refused},   {&cfg.Tool2URL, BlankLink::refused},
      {&cfg.Tool3URL, BlankLink::refused},
  };
  // Links are checked in the listed order, and the messages do not say which link failed.
  for (const auto& [link, blank] : links) {
    switch (httpsOrBlank(*link, blank)) {
      case LinkFault::none: continue;
      case LinkFault::notHttps: return fail("configured links must use HTTPS");
      case LinkFault::controlCharacter: return fail("configured links cannot contain control characters");
    }
  }
  // Only tool names are checked here; option names are not.
  if (isBlank(cfg.Tool1Name) || isBlank(cfg.Tool2Name) || isBlank(cfg.Tool3Name))
    return fail("student tool names cannot be empty");
  return {};
}

// Changes the flag only when the member is a JSON boolean; an absent member or any other type
// keeps the preset's value.
void takeFlag(const json::object& request, std::string_view name, bool& setting) {
  if (const json::value* value = request.if_contains(name); value != nullptr && value->is_bool())
    setting = value->get_bool();
}

// A number is cut toward zero; one outside the setting's range is ignored.
void takeStartupDelay(const json::object& request, std::int64_t& setting) {
  const json::value* value = request.if_contains("startupDelayMinutes");
  if (value == nullptr || !value->is_number()) return;
  // Every JSON number kind becomes a double first, so 12.9, 12 and 12u all end as 12 after trunc.
  double number = value->is_double()  ? value->get_double()
                  : value->is_int64() ? static_cast<double>(value->get_int64())
                                      : static_cast<double>(value->get_uint64());
  double minutes = std::trunc(number);
  // The range is checked on the double before the cast, so a value too large for int64 never
  // reaches static_cast.
  if (minutes < kStartupDelayMinutes.low || minutes > kStartupDelayMinutes.high) return;
  setting = static_cast<std::int64_t>(minutes);
}

// Empty when the member is absent or not a string; the view points into `request` and must not
// outlive it.
std::string_view textMember(const json::object& request, std::string_view name) {
  const json::value* value = request.if_contains(name);
  return value != nullptr && value->is_string() ? std::string_view(value->get_string()) : std::string_view();
}

}  // namespace

ActionResult saveSettings(App& app, const json::object& request, const Instant& now) {
  const json::value* posted = request.if_contains("config");
  if (posted == nullptr) return fail("missing config");
  // Working on a copy means a decode or check failure returns before app.cfg is touched.
  Config cfg = app.cfg;
  // The decoder's error is returned as it is, with "config" as the label passed in.
  if (auto decoded = decodeOnto(*posted, cfg, WholeNumbers::zeroFraction, "config"); !decoded) return decoded;
  if (auto checked = checkSettings(cfg); !checked) return checked;
  // Normalised after the checks, so checkSettings sees the school text as posted.
  cfg.SchoolProvider = schoolCode(cfg.SchoolProvider);
  // A week of any other length is replaced rather than refused; for example, a posted list of 5
  // days becomes the default 7.
  if (cfg.WeeklySchedule.size() != 7) cfg.WeeklySchedule = defaultWeeklySchedule();
  // Saving a whole set of settings also counts as finishing the first-use setup.
  cfg.OnboardingComplete = true;

  if (auto saved = saveConfig(app, std::move(cfg)); !saved) return saved;
  // The commit reminder restarts from `now`, using the interval read from app.cfg after the save.
  // For example, 45 minutes at 10:00 gives 10:45. A failed save returns before the timer moves.
  app.rt.NextCommitReminder = now.plusMinutes(app.cfg.ReminderMinutes);
  return {};
}

// The sign-in entry is switched only once the setup is on disk, so a save
// that fails changes nothing at all; a failed switch keeps the saved setup.
ActionResult completeOnboarding(App& app, const json::object& request) {
  Config cfg = app.cfg;
  // The preset of the posted school (an empty name when absent) replaces the sign-in link; the
  // flags and the delay below then override the preset.
  applySchoolDefaults(cfg, textMember(request, "schoolProvider"), LoginLink::replace);
  takeFlag(request, "smartReminderEnabled", cfg.SmartReminderEnabled);
  takeFlag(request, "startupReminderEnabled", cfg.StartupReminderEnabled);
  takeFlag(request, "checkoutReminderEnabled", cfg.CheckoutReminderEnabled);
  takeStartupDelay(request, cfg.StartupDelayMinutes);
  takeFlag(request, "backgroundEnabled", cfg.BackgroundEnabled);
  cfg.OnboardingComplete = true;

  if (auto saved = saveConfig(app, std::move(cfg)); !saved) return saved;
  // An absent or non-boolean autostart member leaves the sign-in entry as it is.
  if (const json::value* autostart = request.if_contains("autostart"); autostart != nullptr && autostart->is_bool())
    return setAutostart(app.dataDir, app.exePath, autostart->get_bool() ? Autostart::on : Autostart::off);
  return {};
}

// Unlike completeOnboarding, this neither marks the setup complete nor takes any flag.
ActionResult loadSchoolPreset(App& app, const json::object& request) {
  Config cfg = app.cfg;
  applySchoolDefaults(cfg, textMember(request, "schoolProvider"), LoginLink::replace);
  return saveConfig(app, std::move(cfg));
}

}  // namespace tallywren
