// The port file: the running instance's port as bare decimal digits, through
// which a second start finds it.
#pragma once

#include <cstdint>
#include <string>

namespace tallywren {

// Best effort: a failure only means a second start cannot find this instance.
void writePortFile(const std::string& path, std::uint16_t port);

// Opens the running instance's page from the port file in `dataDir`; true
// when an address was handed to the browser launcher. A file that does not
// hold a port number (digits, 1 to 65535) counts as absent.
bool openExisting(const std::string& dataDir);

}  // namespace tallywren
