#include "model/school_presets.h"

#include "build_settings.h"

namespace tallywren {
namespace {

std::string https(const char* host, std::string_view path) { return std::string("https://") + host + std::string(path); }

}  // namespace

const SchoolPreset& schoolPreset(std::string_view provider) {
  static const SchoolPreset pow{"pow", https(build::kPowLearningHost, "/d2l/home"),
                                https(build::kPowPrintHost, "/Login/Login"), https(build::kTopUpHost, "/Auth/Login"),
                                https(build::kPowLibraryHost, "")};
  static const SchoolPreset cot{"cot", https(build::kCotPortalHost, "/"), https(build::kCotPrintHost, "/Login/Login"),
                                https(build::kTopUpHost, "/Auth/Login"), https(build::kCotLibraryHost, "")};
  return provider == "cot" ? cot : pow;
}

std::string defaultCheckinUrl() { return https(build::kPowLearningHost, "/d2l/le/lessons/762152/topics/2936746"); }

void applySchoolDefaults(Config& cfg, std::string_view provider, LoginLink login) {
  const SchoolPreset& preset = schoolPreset(provider);
  cfg.SchoolProvider = preset.code;
  if (login == LoginLink::replace) cfg.LoginURL = preset.loginUrl;
  cfg.Tool1Name = "Print";
  cfg.Tool1URL = preset.printUrl;
  cfg.Tool2Name = "Top up";
  cfg.Tool2URL = preset.topUpUrl;
  cfg.Tool3Name = "Library";
  cfg.Tool3URL = preset.libraryUrl;
}

}  // namespace tallywren
