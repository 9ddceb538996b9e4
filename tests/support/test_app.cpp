/*
 * Builds an App through newApp in the temp folder's config/tallywren and throws its error text on
 * failure, then fixes the program path.
 */
#include "support/test_app.h"

#include <stdexcept>

#include "app/new_app.h"

namespace tallywren::testing {

std::unique_ptr<App> testApp(const TempDir& root, const Clock& clock) {
  auto app = newApp(root / "config/tallywren", clock);
  if (!app) throw std::runtime_error(app.error());
  (*app)->exePath = "/usr/bin/tallywren";
  return std::move(*app);
}

}  // namespace tallywren::testing
