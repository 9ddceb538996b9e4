// settings.json and state.json as start-up reads them, from any bytes: read
// over the defaults, repaired, then written back. A save must always write
// text that parses and reads back as the very record that was saved. All in
// memory: the file layer around the text only reads, writes and syncs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_app.h"
#include "model/config.h"
#include "model/load_repairs.h"
#include "model/record_text.h"
#include "model/state.h"

namespace tallywren::fuzz {
namespace {

// The record's text, read back over a fresh record, must give the same
// record; the text is a function of the record, so saving that again writes
// the same text.
template <class Record>
void checkSaved(const Record& record, const Record& fresh) {
  Record reread = fresh;
  require(readRecordText(recordText(record), reread).has_value(), "saved text does not read back without error");
  require(reread == record, "saved text reads back as another record");
}

}  // namespace
}  // namespace tallywren::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywren;
  using namespace tallywren::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As start-up does it: each record read over its defaults, whatever
  // error the read reports, then the settings repaired. The repairs only put
  // in values a default already holds, so the record as read is the harder
  // one to save.
  static const Config kDefaults = defaultConfig();
  Config cfg = kDefaults;
  (void)readRecordText(bytes, cfg);
  checkSaved(cfg, kDefaults);
  repairLoadedConfig(cfg);
  Config again = cfg;
  repairLoadedConfig(again);
  require(again == cfg, "repairing repaired settings changed them");

  State state;
  (void)readRecordText(bytes, state);
  checkSaved(state, State{});
  return 0;
}
