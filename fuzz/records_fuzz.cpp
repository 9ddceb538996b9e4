// settings.json and state.json as start-up reads them, from any bytes: read
// over the defaults, repaired, then written back. A save must always write a
// file that parses and reads back as the very record that was saved.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_app.h"
#include "model/config.h"
#include "model/load_repairs.h"
#include "model/record_file.h"
#include "model/state.h"
#include "os/file.h"

namespace tallywren::fuzz {
namespace {

const std::string& inputPath() {
  static const std::string path = scratchFolder() + "/input.json";
  return path;
}

const std::string& savedPath() {
  static const std::string path = scratchFolder() + "/saved.json";
  return path;
}

// Writes the record, reads the file back over a fresh record and writes that
// again: the two records and the two files must be the same.
template <class Record>
void checkSaved(const Record& record, const Record& fresh) {
  require(writeJSON(savedPath(), record).has_value(), "write failed");
  auto first = readFile(savedPath());
  require(first.has_value(), "saved file unreadable");
  Record reread = fresh;
  require(readJSON(savedPath(), reread).has_value(), "saved file does not read back without error");
  require(reread == record, "saved file reads back as another record");
  require(writeJSON(savedPath(), reread).has_value(), "second write failed");
  require(readFile(savedPath()) == first, "saving the read-back record wrote other text");
}

}  // namespace
}  // namespace tallywren::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tallywren;
  using namespace tallywren::fuzz;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  require(writeFileAtomically(inputPath(), bytes, 0600).has_value(), "cannot write the input file");

  // As start-up does it: each record read over its defaults, whatever
  // error the read reports, then the settings repaired.
  Config cfg = defaultConfig();
  (void)readJSON(inputPath(), cfg);
  checkSaved(cfg, defaultConfig());
  repairLoadedConfig(cfg);
  checkSaved(cfg, defaultConfig());
  Config again = cfg;
  repairLoadedConfig(again);
  require(again == cfg, "repairing repaired settings changed them");

  State state;
  (void)readJSON(inputPath(), state);
  checkSaved(state, State{});
  return 0;
}
