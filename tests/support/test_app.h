// An application record over a temp data folder.
#pragma once

#include <memory>

#include "model/app.h"
#include "support/temp_dir.h"

namespace tallywren::testing {

// newApp over the data folder `root`/config/tallywren with `clock`, and the
// program path "/usr/bin/tallywren".
std::unique_ptr<App> testApp(const TempDir& root, const Clock& clock);

}  // namespace tallywren::testing
