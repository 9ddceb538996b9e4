// Which user owns the other end of a loopback TCP connection: on a machine
// shared by several people, the way to tell the user's own programs from
// everyone else's.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <expected>
#include <string>

namespace tallywren {

// The two ends of an accepted IPv4 connection, as the accepting side sees them.
struct ConnectionEnds {
  sockaddr_in client;  // the peer's address and port
  sockaddr_in server;  // our own
};

// The user that owns the client's socket, asked of the kernel's socket
// diagnostics over netlink, with /proc/net/tcp read where that gives no
// answer. A socket that cannot be found, or that its owner has closed
// already and so belongs to no one, is an error.
std::expected<uid_t, std::string> socketOwner(const ConnectionEnds& ends);

// The two ways on their own. `table` is a file in the form of /proc/net/tcp.
std::expected<uid_t, std::string> socketOwnerByNetlink(const ConnectionEnds& ends);
std::expected<uid_t, std::string> socketOwnerInTable(const ConnectionEnds& ends, const std::string& table);

}  // namespace tallywren
