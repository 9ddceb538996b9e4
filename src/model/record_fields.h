// The JSON names of the stored records' fields, in declared order. The files,
// the status object and the settings action all read and write through these
// tables, so a field's name lives in one place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/config.h"
#include "model/state.h"

namespace tallywren {

// Each alternative is a pointer to one field type a record may hold; the alternative a table entry
// holds decides which encode and decode path its field takes.
template <class Record>
using FieldMember = std::variant<std::string Record::*, std::int64_t Record::*, bool Record::*,
                                 std::vector<DayRule> Record::*>;

template <class Record>
struct Field {
  // The JSON member name: written exactly, and matched exactly or by folded case when decoding.
  std::string_view name;
  FieldMember<Record> member;
};

// The pointer argument is never read; it only selects the table for a record type, so callers pass
// a null pointer of that type.
inline std::span<const Field<DayRule>> recordFields(const DayRule*) {
  // Function-local static arrays are built once and live for the whole program, so the returned
  // span and pointers into it stay valid.
  static const Field<DayRule> fields[] = {
      {"day", &DayRule::Day}, {"enabled", &DayRule::Enabled}, {"start", &DayRule::Start}, {"end", &DayRule::End}};
  return fields;
}

inline std::span<const Field<State>> recordFields(const State*) {
  // These three entries are the only State fields read and written.
  static const Field<State> fields[] = {{"doneDate", &State::DoneDate},
                                        {"checkoutDate", &State::CheckoutDate},
                                        {"scheduledCheckoutReminderDate", &State::ScheduledCheckoutReminderDate}};
  return fields;
}

inline std::span<const Field<Config>> recordFields(const Config*) {
  // This order is the order fields are written to settings.json and the status object, and the
  // names are what decoding matches members against; a renamed entry changes the stored files.
  static const Field<Config> fields[] = {
      {"loginUrl", &Config::LoginURL},
      {"checkinUrl", &Config::CheckinURL},
      {"option1Name", &Config::Option1Name},
      {"option1Url", &Config::Option1URL},
      {"option2Name", &Config::Option2Name},
      {"option2Url", &Config::Option2URL},
      {"tool1Name", &Config::Tool1Name},
      {"tool1Url", &Config::Tool1URL},
      {"tool2Name", &Config::Tool2Name},
      {"tool2Url", &Config::Tool2URL},
      {"tool3Name", &Config::Tool3Name},
      {"tool3Url", &Config::Tool3URL},
      {"schoolProvider", &Config::SchoolProvider},
      {"cooldownMinutes", &Config::CooldownMinutes},
      {"reminderMinutes", &Config::ReminderMinutes},
      {"backgroundEnabled", &Config::BackgroundEnabled},
      {"smartReminderEnabled", &Config::SmartReminderEnabled},
      {"startupReminderEnabled", &Config::StartupReminderEnabled},
      {"checkoutReminderEnabled", &Config::CheckoutReminderEnabled},
      {"startupDelayMinutes", &Config::StartupDelayMinutes},
      {"typicalFinishTime", &Config::TypicalFinishTime},
      {"onboardingComplete", &Config::OnboardingComplete},
      {"scheduleEnabled", &Config::ScheduleEnabled},
      {"weeklySchedule", &Config::WeeklySchedule},
  };
  return fields;
}

}  // namespace tallywren
