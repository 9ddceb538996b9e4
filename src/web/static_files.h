// The page and the images, served from the files compiled into the program.
#pragma once

#include <string_view>

#include "web/http_answer.h"

namespace tallywren {

// ui.html for every method and every path no other route takes.
HttpAnswer pageAnswer();

// A file of the images folder. `path` is the decoded request path, `rawPath`
// the path as written; both must begin with "/assets/".
HttpAnswer assetAnswer(std::string_view path, std::string_view rawPath);

}  // namespace tallywren
