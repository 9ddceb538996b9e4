/*
 * Converts Config, State and DayRule records to and from Boost.JSON values by walking the name and
 * member-pointer tables of recordFields. Encoding writes every table field in order, with schedule
 * rows as nested objects. Decoding goes through a Decoder that finds each JSON member's field by
 * exact name, then by folded case, and assigns it through an overload for the field's type; a
 * member of the wrong kind records only the first error and decoding goes on.
 */
#include "model/json_codec.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>
#include <optional>

#include "model/record_fields.h"

namespace tallywren {
namespace {

namespace json = boost::json;

template <class Record>
json::value recordToJson(const Record& record) {
  json::object object;
  // The null pointer only selects the recordFields overload for Record and is never dereferenced.
  for (const auto& field : recordFields(static_cast<const Record*>(nullptr))) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          // Schedule rows are records themselves, so they encode by recursion; strings, integers
          // and booleans convert directly.
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::vector<DayRule>>) {
            json::array rows;
            for (const DayRule& row : value) rows.push_back(recordToJson(row));
            object[field.name] = std::move(rows);
          } else {
            object[field.name] = value;
          }
        },
        field.member);
  }
  return object;
}

// Letter case folded the way Unicode folds it, as far as the (ASCII) field
// names need: the Kelvin sign folds to k and the long s to s.
bool equalIgnoringCase(std::string_view key, std::string_view name) {
  size_t k = 0;
  for (char wanted : name) {
    if (k >= key.size()) return false;
    char c = key[k];
    // Each folded character takes several bytes of the key but matches a single letter of the
    // name, so k advances by its byte length.
    if (key.substr(k, 3) == "\xE2\x84\xAA") {
      c = 'k';
      k += 3;
    } else if (key.substr(k, 2) == "\xC5\xBF") {
      c = 's';
      k += 2;
    } else {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      k += 1;
    }
    if (wanted >= 'A' && wanted <= 'Z') wanted = static_cast<char>(wanted - 'A' + 'a');
    if (c != wanted) return false;
  }
  // Leftover key bytes mean the key is longer than the name, so "dayx" does not match "day".
  return k == key.size();
}

template <class Record>
const Field<Record>* findField(std::string_view key) {
  auto fields = recordFields(static_cast<const Record*>(nullptr));
  for (const auto& field : fields)
    if (field.name == key) return &field;
  for (const auto& field : fields)
    if (equalIgnoringCase(key, field.name)) return &field;
  return nullptr;
}

std::optional<std::int64_t> wholeNumber(const json::value& value, WholeNumbers numbers) {
  if (value.is_int64()) return value.get_int64();
  if (!value.is_double() || numbers != WholeNumbers::zeroFraction) return std::nullopt;
  double d = value.get_double();
  // Only finite doubles with no fraction inside the int64 range pass; the upper bound, 2^63, is
  // excluded because it is exactly a double yet one past the largest int64. So 45.0 gives 45,
  // while 4.5 and 1e19 fail.
  if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
    return std::nullopt;
  return static_cast<std::int64_t>(d);
}

class Decoder {
 public:
  explicit Decoder(WholeNumbers numbers) : numbers_(numbers) {}

  template <class Record>
  void record(const json::value& value, Record& record, const std::string& where) {
    if (value.is_null()) return;
    if (!value.is_object()) return fail(where + " must be an object");
    for (const auto& member : value.get_object()) {
      const Field<Record>* field = findField<Record>(member.key());
      if (field == nullptr) continue;
      // Member keeps a reference to `where` and a view of the static table name, so nothing is
      // concatenated unless a failure is reported.
      Member name{where, field->name};
      std::visit([&](auto pointer) { assign(member.value(), record.*pointer, name); }, field->member);
    }
  }

  std::expected<void, std::string> result() && {
    // Later failures were dropped by fail, so this is the first problem met in the order the
    // members were visited.
    if (firstError_) return std::unexpected(std::move(*firstError_));
    return {};
  }

 private:
  // A member's full name ("settings.reminderMinutes"), spelled out only when
  // it goes into an error: most members decode without one.
  struct Member {
    const std::string& record;
    std::string_view field;
    std::string spelled() const { return record + "." + std::string(field); }
  };

  void fail(std::string error) {
    if (!firstError_) firstError_ = std::move(error);
  }

  void fail(const Member& name, std::string_view problem) {
    if (!firstError_) firstError_ = name.spelled() + std::string(problem);
  }

  void assign(const json::value& value, std::string& field, const Member& name) {
    if (value.is_null()) return;
    if (!value.is_string()) return fail(name, " must be text");
    field.assign(value.get_string());
  }

  void assign(const json::value& value, bool& field, const Member& name) {
    if (value.is_null()) return;
    if (!value.is_bool()) return fail(name, " must be true or false");
    field = value.get_bool();
  }

  void assign(const json::value& value, std::int64_t& field, const Member& name) {
    if (value.is_null()) return;
    std::optional<std::int64_t> number = wholeNumber(value, numbers_);
    if (!number) return fail(name, " must be a whole number");
    field = *number;
  }

  // Posted rows go over the rows already there; rows beyond them start empty.
  void assign(const json::value& value, std::vector<DayRule>& rows, const Member& name) {
    // Null is the one kind that changes a field here: it empties the schedule.
    if (value.is_null()) return rows.clear();
    if (!value.is_array()) return fail(name, " must be a list");
    const json::array& posted = value.get_array();
    // Resizing keeps the existing rows at posted indexes, adds default rows past them and drops
    // rows beyond the posted count; posting 3 rows over 7 updates rows 0 to 2 and removes 3 to 6.
    rows.resize(posted.size());
    for (size_t i = 0; i < posted.size(); ++i)
      record(posted[i], rows[i], name.spelled() + "[" + std::to_string(i) + "]");
  }

  WholeNumbers numbers_;
  std::optional<std::string> firstError_;
};

}  // namespace

json::value toJson(const Config& cfg) { return recordToJson(cfg); }
json::value toJson(const State& state) { return recordToJson(state); }

std::expected<void, std::string> decodeOnto(const json::value& value, Config& cfg, WholeNumbers numbers,
                                            std::string_view label) {
  Decoder decoder(numbers);
  decoder.record(value, cfg, std::string(label));
  return std::move(decoder).result();
}

std::expected<void, std::string> decodeOnto(const json::value& value, State& state, std::string_view label) {
  Decoder decoder(WholeNumbers::integerLiteral);
  decoder.record(value, state, std::string(label));
  return std::move(decoder).result();
}

}  // namespace tallywren
