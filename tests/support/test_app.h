// An application record over a temp data folder, as newApp builds it but
// without reading the environment.
#pragma once

#include <memory>

#include "model/app.h"
#include "support/temp_dir.h"

namespace tallywren::testing {

// Default settings, empty day record, timers set from `clock`; data folder
// `root`/config/tallywren (created), program path "/usr/bin/tallywren".
std::unique_ptr<App> testApp(const TempDir& root, const Clock& clock);

}  // namespace tallywren::testing
