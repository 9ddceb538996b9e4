/*
 * Picks one of two fixed link sets from the build settings and copies it into a Config; both sets
 * share the top-up link.
 */
#include "model/school_presets.h"

#include "build_settings.h"

namespace tallywren {

const SchoolPreset& schoolPreset(std::string_view provider) {
  // Function-local statics are built on the first call and returned by reference, so the reference
  // stays valid for the rest of the run.
  static const SchoolPreset pow{"pow", build::kPowLoginUrl, build::kPowPrintUrl, build::kTopUpUrl,
                                build::kPowLibraryUrl};
  static const SchoolPreset cot{"cot", build::kCotLoginUrl, build::kCotPrintUrl, build::kTopUpUrl,
                                build::kCotLibraryUrl};
  return provider == "cot" ? cot : pow;
}

std::string defaultCheckinUrl() { return build::kCheckinUrl; }

void applySchoolDefaults(Config& cfg, std::string_view provider, LoginLink login) {
  const SchoolPreset& preset = schoolPreset(provider);
  cfg.SchoolProvider = preset.code;
  // With LoginLink::keep, the login link already in cfg stays as it is.
  if (login == LoginLink::replace) cfg.LoginURL = preset.loginUrl;
  cfg.Tool1Name = "Print";
  cfg.Tool1URL = preset.printUrl;
  cfg.Tool2Name = "Top up";
  cfg.Tool2URL = preset.topUpUrl;
  cfg.Tool3Name = "Library";
  cfg.Tool3URL = preset.libraryUrl;
}

}  // namespace tallywren
