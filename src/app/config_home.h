// Where the data folder lies: $XDG_CONFIG_HOME/tallywren, else
// $HOME/.config/tallywren.
#pragma once

#include <expected>
#include <string>

namespace tallywren {

std::expected<std::string, std::string> configHome();

}  // namespace tallywren
