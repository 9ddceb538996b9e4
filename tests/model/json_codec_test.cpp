/*
 * Tests the mapping between Config or State and Boost.JSON values. toJson writes members in
 * declaration order. decodeOnto applies an object's members onto an existing value and keeps any
 * field the object leaves out or sets to null. Names match exactly or ignoring case, and unknown
 * names are skipped. A member of the wrong kind leaves its field as it was while decoding goes on,
 * and the first such error is returned, prefixed with a caller-given name such as "settings". The
 * WholeNumbers mode decides whether a number with a zero fraction or an exponent counts as an
 * integer.
 */
#include "model/json_codec.h"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tallywren {
namespace {

namespace json = boost::json;

// Lists an object's keys in stored order; as_object throws if the value is not an object.
std::vector<std::string> keysOf(const json::value& value) {
  std::vector<std::string> keys;
  for (const auto& member : value.as_object()) keys.emplace_back(member.key());
  return keys;
}

// Decodes text onto a copy of cfg (the defaults unless one is given) and turns any decoding error
// into a test failure. The Config is returned even then, holding whatever decodeOnto had applied.
Config decoded(std::string_view text, Config cfg = defaultConfig(),
               WholeNumbers numbers = WholeNumbers::integerLiteral) {
  auto result = decodeOnto(json::parse(text), cfg, numbers, "settings");
  EXPECT_TRUE(result) << text << ": " << result.error();
  return cfg;
}

TEST(ToJson, ConfigMembersInDeclaredOrder) {
  json::value value = toJson(defaultConfig());
  EXPECT_EQ(keysOf(value),
            (std::vector<std::string>{"loginUrl", "checkinUrl", "option1Name", "option1Url", "option2Name",
                                      "option2Url", "tool1Name", "tool1Url", "tool2Name", "tool2Url", "tool3Name",
                                      "tool3Url", "schoolProvider", "cooldownMinutes", "reminderMinutes",
                                      "backgroundEnabled", "smartReminderEnabled", "startupReminderEnabled",
                                      "checkoutReminderEnabled", "startupDelayMinutes", "typicalFinishTime",
                                      "onboardingComplete", "scheduleEnabled", "weeklySchedule"}));
  EXPECT_EQ(value.at("reminderMinutes"), json::value(45));
  EXPECT_EQ(value.at("scheduleEnabled"), json::value(false));
  EXPECT_EQ(value.at("typicalFinishTime"), json::value("17:00"));
  const json::array& rows = value.at("weeklySchedule").as_array();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(keysOf(rows[0]), (std::vector<std::string>{"day", "enabled", "start", "end"}));
  EXPECT_EQ(rows[6], json::parse(R"({"day":"Sunday","enabled":false,"start":"09:00","end":"17:00"})"));
}

TEST(ToJson, StateMembersInDeclaredOrder) {
  // State fields are given in order: done date, checkout date, scheduled reminder date. The empty
  // checkout date is still written as a member.
  json::value value = toJson(State{"2024-05-06", "", "2024-05-05"});
  EXPECT_EQ(keysOf(value), (std::vector<std::string>{"doneDate", "checkoutDate", "scheduledCheckoutReminderDate"}));
  EXPECT_EQ(value.at("doneDate"), json::value("2024-05-06"));
  EXPECT_EQ(value.at("scheduledCheckoutReminderDate"), json::value("2024-05-05"));
}

TEST(DecodeOnto, ReadsBackWhatToJsonWrites) {
  Config cfg = defaultConfig();
  cfg.LoginURL = "https://login.example/?a=1&b=2";
  cfg.SchoolProvider = "cot";
  // -7 is outside the range load repair enforces, yet it round-trips: decodeOnto checks kinds, not
  // ranges.
  cfg.ReminderMinutes = -7;
  cfg.BackgroundEnabled = false;
  cfg.OnboardingComplete = true;
  cfg.WeeklySchedule[2] = {"Wednesday", true, "08:15", "14:45"};
  // With Sunday dropped the list has six rows, so the decoded schedule's length must come from the
  // list.
  cfg.WeeklySchedule.pop_back();
  // A default-constructed Config, not defaultConfig(), so the match cannot come from the target
  // already holding the defaults.
  Config target;
  ASSERT_TRUE(decodeOnto(toJson(cfg), target, WholeNumbers::integerLiteral, "settings"));
  EXPECT_EQ(target, cfg);

  State state{"2024-05-06", "2024-05-06", ""};
  // The State overload takes no WholeNumbers mode.
  State stateTarget{"x", "y", "z"};
  ASSERT_TRUE(decodeOnto(toJson(state), stateTarget, "state"));
  EXPECT_EQ(stateTarget, state);
}

TEST(DecodeOnto, MatchesNamesExactlyOrIgnoringCase) {
  // Case-insensitive names also apply inside schedule rows. The single row renames Monday and
  // enables it but keeps its times, and the one-entry list shortens the schedule to one row.
  Config cfg = decoded(R"({"REMINDERMINUTES": 10, "TypicalFinishTime": "16:00", "Tool1name": "Copy",
                           "scheduleenabled": true, "WEEKLYSCHEDULE": [{"DAY": "Funday", "Enabled": true}]})");
  EXPECT_EQ(cfg.ReminderMinutes, 10);
  EXPECT_EQ(cfg.TypicalFinishTime, "16:00");
  EXPECT_EQ(cfg.Tool1Name, "Copy");
  EXPECT_TRUE(cfg.ScheduleEnabled);
  EXPECT_EQ(cfg.WeeklySchedule, (std::vector<DayRule>{{"Funday", true, "09:00", "17:00"}}));

  // Members apply in order: the last one naming a field wins.
  EXPECT_EQ(decoded(R"({"reminderMinutes": 10, "REMINDERMINUTES": 20})").ReminderMinutes, 20);
  // The reverse order gives the other value, so the match is decided by position, not by how
  // exactly the name is spelled.
  EXPECT_EQ(decoded(R"({"REMINDERMINUTES": 20, "reminderMinutes": 10})").ReminderMinutes, 10);

  // Near misses are unknown names.
  for (std::string_view text : {R"({"reminder_minutes": 10})", R"({"reminderMinutes ": 10})",
                                R"({"reminderMinute": 10})", R"({"reminderMinutess": 10})", R"({"colour": "red"})"})
    EXPECT_EQ(decoded(text), defaultConfig()) << text;
}

TEST(DecodeOnto, AbsentAndNullKeepFieldsButNullEmptiesTheSchedule) {
  Config cfg = defaultConfig();
  cfg.ReminderMinutes = 12;
  cfg.LoginURL = "https://login.example/";
  cfg.BackgroundEnabled = false;
  EXPECT_EQ(decoded("{}", cfg), cfg);
  // For strings, numbers and bools, null keeps the current value and raises no error.
  EXPECT_EQ(decoded(R"({"loginUrl": null, "reminderMinutes": null, "backgroundEnabled": null})", cfg), cfg);

  // For weeklySchedule, null clears the list instead; the other fields stay as they were.
  Config emptied = decoded(R"({"weeklySchedule": null})", cfg);
  EXPECT_TRUE(emptied.WeeklySchedule.empty());
  emptied.WeeklySchedule = cfg.WeeklySchedule;
  EXPECT_EQ(emptied, cfg);
}

TEST(DecodeOnto, WrongKindLeavesThatFieldAndGoesOn) {
  const struct {
    const char* member;
    const char* value;
  } cases[] = {
      {"reminderMinutes", R"("30")"}, {"reminderMinutes", "true"},   {"reminderMinutes", "[30]"},
      {"reminderMinutes", "{}"},      {"loginUrl", "5"},             {"loginUrl", "false"},
      {"loginUrl", R"(["x"])"},       {"backgroundEnabled", "1"},    {"backgroundEnabled", R"("false")"},
      {"weeklySchedule", "{}"},       {"weeklySchedule", R"("Monday")"}, {"typicalFinishTime", "1700"},
  };
  for (const auto& c : cases) {
    // The bad member sits between two good ones, and both good ones must be applied. zeroFraction
    // mode keeps number strictness out of these kind errors.
    std::string text = std::string(R"({"option1Name": "Before", ")") + c.member + "\": " + c.value +
                       R"(, "option2Name": "After", "cooldownMinutes": 30})";
    Config cfg = defaultConfig();
    auto result = decodeOnto(json::parse(text), cfg, WholeNumbers::zeroFraction, "settings");
    ASSERT_FALSE(result) << text;
    // The error gives the prefixed field name, e.g. "settings.reminderMinutes".
    EXPECT_NE(result.error().find(std::string("settings.") + c.member), std::string::npos) << result.error();
    Config expected = defaultConfig();
    expected.Option1Name = "Before";
    expected.Option2Name = "After";
    expected.CooldownMinutes = 30;
    EXPECT_EQ(cfg, expected) << text;
  }
}

TEST(DecodeOnto, ReturnsTheFirstError) {
  Config cfg = defaultConfig();
  // The error spells the field's own name loginUrl, not the upper-case key. The second bad member
  // is not reported, but cooldownMinutes, after both, is still applied.
  auto result = decodeOnto(json::parse(R"({"LOGINURL": 5, "reminderMinutes": "x", "cooldownMinutes": 30})"), cfg,
                           WholeNumbers::integerLiteral, "settings");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("loginUrl"), std::string::npos) << result.error();
  EXPECT_EQ(result.error().find("reminderMinutes"), std::string::npos) << result.error();
  EXPECT_EQ(cfg.CooldownMinutes, 30);
}

TEST(DecodeOnto, WholeNumbersByMode) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // integerLiteral takes only numbers written without a fraction or exponent that fit int64, so
  // 45.0, 1e2 and 2^63 = 9223372036854775808 are refused. zeroFraction also takes 60.0, 6e1 = 60
  // and -0.0 as 0, and -2^63 written with .0. It refuses a nonzero fraction and anything beyond
  // int64, such as 1e19 or 2^63 written with .0.
  const struct {
    const char* number;
    WholeNumbers mode;
    std::optional<std::int64_t> read;  // nothing: rejected, field kept
  } cases[] = {
      {"30", WholeNumbers::integerLiteral, 30},
      {"-30", WholeNumbers::integerLiteral, -30},
      {"-9223372036854775808", WholeNumbers::integerLiteral, kMin},
      {"9223372036854775807", WholeNumbers::integerLiteral, kMax},
      {"45.0", WholeNumbers::integerLiteral, std::nullopt},
      {"4.5e1", WholeNumbers::integerLiteral, std::nullopt},
      {"1e2", WholeNumbers::integerLiteral, std::nullopt},
      {"1e400", WholeNumbers::integerLiteral, std::nullopt},
      {"9223372036854775808", WholeNumbers::integerLiteral, std::nullopt},
      {"-9223372036854775809", WholeNumbers::integerLiteral, std::nullopt},
      {"30", WholeNumbers::zeroFraction, 30},
      {"60.0", WholeNumbers::zeroFraction, 60},
      {"6e1", WholeNumbers::zeroFraction, 60},
      {"-0.0", WholeNumbers::zeroFraction, 0},
      {"-9223372036854775808.0", WholeNumbers::zeroFraction, kMin},
      {"60.5", WholeNumbers::zeroFraction, std::nullopt},
      {"1e400", WholeNumbers::zeroFraction, std::nullopt},
      {"-1e400", WholeNumbers::zeroFraction, std::nullopt},
      {"1e19", WholeNumbers::zeroFraction, std::nullopt},
      {"9223372036854775808", WholeNumbers::zeroFraction, std::nullopt},
      {"9223372036854775808.0", WholeNumbers::zeroFraction, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string text = std::string(R"({"reminderMinutes": )") + c.number + R"(, "cooldownMinutes": 30})";
    Config cfg = defaultConfig();
    auto result = decodeOnto(json::parse(text), cfg, c.mode, "settings");
    EXPECT_EQ(result.has_value(), c.read.has_value()) << c.number;
    // A refused number leaves the default 45; cooldownMinutes, after it, is read either way.
    EXPECT_EQ(cfg.ReminderMinutes, c.read.value_or(45)) << c.number;
    EXPECT_EQ(cfg.CooldownMinutes, 30) << c.number;
    if (!result) {
      EXPECT_NE(result.error().find("reminderMinutes"), std::string::npos) << result.error();
    }
  }
}

TEST(DecodeOnto, ScheduleRowsGoOverTheRowsThere) {
  std::vector<DayRule> defaults = defaultWeeklySchedule();

  // A shorter list shortens; a partial row keeps the rest of the row.
  Config cfg = decoded(R"({"weeklySchedule": [{"enabled": true}, {"start": "10:00", "end": "12:30"}]})");
  // The first row enables Monday; the second sets only Tuesday's times; the list length cuts the
  // schedule to two rows.
  EXPECT_EQ(cfg.WeeklySchedule, (std::vector<DayRule>{{"Monday", true, "09:00", "17:00"},
                                                       {"Tuesday", false, "10:00", "12:30"}}));

  // Null rows keep theirs; rows beyond the old ones start empty.
  cfg = decoded(R"({"weeklySchedule": [null, null, null, null, null, null, null, {"day": "Extra"}, {}]})");
  // The seven nulls keep Monday to Sunday. New rows start from an empty DayRule, so "Extra" has
  // empty times, not 09:00 and 17:00, and {} adds an all-empty row.
  std::vector<DayRule> longer = defaults;
  longer.push_back({"Extra", false, "", ""});
  longer.push_back({});
  EXPECT_EQ(cfg.WeeklySchedule, longer);

  Config oneRow = defaultConfig();
  oneRow.WeeklySchedule.resize(1);
  // With one existing row, the null keeps Monday and the second entry builds a new row from empty.
  cfg = decoded(R"({"weeklySchedule": [null, {"enabled": true}]})", oneRow);
  EXPECT_EQ(cfg.WeeklySchedule, (std::vector<DayRule>{defaults[0], {"", true, "", ""}}));

  // An empty list empties the schedule.
  EXPECT_TRUE(decoded(R"({"weeklySchedule": []})").WeeklySchedule.empty());
}

TEST(DecodeOnto, BadScheduleRowIsAnError) {
  Config cfg = defaultConfig();
  // Trace: row 0 enables Monday; row 1, the number 5, is the reported error and leaves Tuesday as
  // it was; row 2 sets Wednesday's start; row 3's end of 1700 is a later kind error, yet its start
  // 11:00 still applies; reminderMinutes, after the list, is read too.
  auto result = decodeOnto(json::parse(R"({"weeklySchedule": [{"enabled": true}, 5, {"start": "10:00"},
                                           {"end": 1700, "start": "11:00"}], "reminderMinutes": 30})"),
                           cfg, WholeNumbers::integerLiteral, "settings");
  ASSERT_FALSE(result);
  // The error path includes the row index in brackets.
  EXPECT_EQ(result.error(), "settings.weeklySchedule[1] must be an object");
  std::vector<DayRule> defaults = defaultWeeklySchedule();
  EXPECT_EQ(cfg.WeeklySchedule, (std::vector<DayRule>{{"Monday", true, "09:00", "17:00"},
                                                       defaults[1],
                                                       {"Wednesday", false, "10:00", "17:00"},
                                                       {"Thursday", false, "11:00", "17:00"}}));
  EXPECT_EQ(cfg.ReminderMinutes, 30);
}

TEST(DecodeOnto, TopLevelMustBeAnObject) {
  // An array, number, string or bool at the top level fails for both Config and State and changes
  // nothing.
  for (std::string_view text : {R"([{"reminderMinutes": 30}])", "30", R"("reminderMinutes")", "true"}) {
    Config cfg = defaultConfig();
    EXPECT_FALSE(decodeOnto(json::parse(text), cfg, WholeNumbers::zeroFraction, "settings")) << text;
    EXPECT_EQ(cfg, defaultConfig()) << text;
    State state{"a", "b", "c"};
    EXPECT_FALSE(decodeOnto(json::parse(text), state, "state")) << text;
    EXPECT_EQ(state, (State{"a", "b", "c"})) << text;
  }

  // For a null top level the test checks only that cfg is untouched, not whether it counts as an
  // error.
  Config cfg = defaultConfig();
  (void)decodeOnto(json::value(nullptr), cfg, WholeNumbers::zeroFraction, "settings");
  EXPECT_EQ(cfg, defaultConfig());
}

TEST(DecodeOnto, StateFields) {
  State state{"old", "old", "old"};
  // doneDate and CHECKOUTDATE are applied; the number for the reminder date is the error and keeps
  // "old"; reminderMinutes is not a State field, so it is skipped.
  auto result = decodeOnto(json::parse(R"({"doneDate": "2024-05-06", "CHECKOUTDATE": "2024-05-07",
                                           "scheduledCheckoutReminderDate": 5, "reminderMinutes": 1})"),
                           state, "state");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("state.scheduledCheckoutReminderDate"), std::string::npos) << result.error();
  EXPECT_EQ(state, (State{"2024-05-06", "2024-05-07", "old"}));
}

}  // namespace
}  // namespace tallywren
