// The sign-in autostart entry: a desktop entry in the autostart folder beside
// the data folder that starts the program quietly with --background.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tallywren {

// <parent of the data folder>/autostart/Tallywren.desktop; touches no file.
std::string autostartPath(const std::string& dataDir);

// A path for the Exec line: quoted, with inner double quotes escaped, when it
// holds a space, tab or double quote; unchanged otherwise.
std::string shellEscapeDesktop(std::string_view path);

enum class Autostart { off, on };

// Writes the entry that starts `programPath` (creating its folder), or removes
// it; removing an entry that is not there succeeds.
std::expected<void, std::string> setAutostart(const std::string& dataDir, const std::string& programPath,
                                              Autostart wanted);

// Whether anything exists at the entry path.
bool autostartEnabled(const std::string& dataDir);

}  // namespace tallywren
