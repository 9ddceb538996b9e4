// The repairs made to settings just read from settings.json, so that the rest
// of the program can rely on: seven schedule rows, a known school, delays and
// intervals in range, a valid finish time and no blank student tool.
#pragma once

#include "model/config.h"

namespace tallywren {

void repairLoadedConfig(Config& cfg);

}  // namespace tallywren
