// Files compiled into the program: the page "ui.html" and the images under
// "assets/". The source defining embeddedFile is generated at build time.
#pragma once

#include <optional>
#include <string_view>

namespace tallywren {

// The bytes of the compiled-in file `name` ("ui.html", "assets/pow.svg", ...).
std::optional<std::string_view> embeddedFile(std::string_view name);

}  // namespace tallywren
