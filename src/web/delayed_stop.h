// The stop that the "exit" action starts.
#pragma once

#include "model/app.h"

namespace tallywren {

// After 150 ms, so that the answer to "exit" gets out first, closes the
// server and raises app.done (once, however many exits arrive).
void startDelayedStop(App& app);

}  // namespace tallywren
