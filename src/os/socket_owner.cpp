/*
 * Finds the user owning the client end of an IPv4 TCP connection. The netlink way sends one
 * sock_diag request matching the exact address and port pair and reads a single reply. The table
 * way scans a /proc/net/tcp-style file for matching local and remote fields, and socketOwner uses
 * it only when netlink fails. Both end in ownerOf, which rejects a socket reported with inode 0,
 * and every failure is a string starting "owner unknown: ".
 */
#include "os/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/error.h"
#include "os/unique_fd.h"

namespace tallywren {
namespace {

std::unexpected<std::string> unknownOwner(const std::string& why) { return std::unexpected("owner unknown: " + why); }

// A socket without an inode is one its process has closed: the kernel keeps
// it only to finish the connection, and reports root as its owner.
std::expected<uid_t, std::string> ownerOf(uid_t uid, unsigned long inode) {
  if (inode == 0) return unknownOwner("the client's socket is closed");
  return uid;
}

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

// The one socket whose own end is the client's and whose peer is ours.
DiagRequest requestFor(const ConnectionEnds& ends) {
  DiagRequest request{};
  // The length covers header and body, since the whole struct goes out in one sendto.
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  // Every state bit is set so the socket matches whatever TCP state it is in.
  request.body.idiag_states = ~0U;
  // Ports and addresses stay in network byte order as sockaddr_in holds them; the client is the
  // source because it is the client's own socket being looked up.
  request.body.id.idiag_sport = ends.client.sin_port;
  request.body.id.idiag_dport = ends.server.sin_port;
  request.body.id.idiag_src[0] = ends.client.sin_addr.s_addr;
  request.body.id.idiag_dst[0] = ends.server.sin_addr.s_addr;
  // A cookie of INET_DIAG_NOCOOKIE in both halves matches a socket by its addresses alone.
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

// "0100007F:A1B2": the address as the kernel prints its 32 bits, then the port.
std::string tableEndpoint(const sockaddr_in& address) {
  char text[16];
  // The address integer is printed as it sits in memory while the port is converted by ntohs, so
  // the text compares directly with the kernel's table fields.
  std::snprintf(text, sizeof text, "%08X:%04X", address.sin_addr.s_addr, ntohs(address.sin_port));
  return text;
}

}  // namespace

std::expected<uid_t, std::string> socketOwnerByNetlink(const ConnectionEnds& ends) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.valid()) return unknownOwner(systemError("open", "socket diagnostics", errno));
  DiagRequest request = requestFor(ends);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request))
    return unknownOwner(systemError("ask", "socket diagnostics", errno));

  // The kernel answers within the send, so the reply is there already.
  alignas(nlmsghdr) char reply[8192];
  // With MSG_DONTWAIT a missing reply fails with an error instead of blocking, and is reported as
  // a read failure.
  ssize_t got = ::recv(fd.get(), reply, sizeof reply, MSG_DONTWAIT);
  if (got < 0) return unknownOwner(systemError("read", "socket diagnostics", errno));
  const auto* header = reinterpret_cast<const nlmsghdr*>(reply);
  if (!NLMSG_OK(header, static_cast<unsigned>(got))) return unknownOwner("short reply");
  if (header->nlmsg_type == NLMSG_ERROR) {
    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
    // nlmsgerr carries a negative errno, so it is negated before being described.
    return unknownOwner(systemError("find", tableEndpoint(ends.client), -error->error));
  }
  // Only the first message is looked at, and it must be long enough to hold an inet_diag_msg
  // before its uid and inode are read.
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return unknownOwner("unexpected reply");
  const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
  return ownerOf(socket->idiag_uid, socket->idiag_inode);
}

std::expected<uid_t, std::string> socketOwnerInTable(const ConnectionEnds& ends, const std::string& table) {
  std::ifstream in(table);
  if (!in) return unknownOwner(systemError("open", table, errno));
  const std::string local = tableEndpoint(ends.client);
  const std::string remote = tableEndpoint(ends.server);
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    std::istringstream fields(line);
    std::string slot, localField, remoteField, state, queues, timer, retransmits;
    uid_t uid = 0;
    unsigned long timeout = 0;
    unsigned long inode = 0;
    // A line with too few fields or a non-numeric uid or inode leaves the stream failed, so the
    // check below skips it.
    fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (fields && localField == local && remoteField == remote) return ownerOf(uid, inode);
  }
  return unknownOwner(local + " is not in " + table);
}

std::expected<uid_t, std::string> socketOwner(const ConnectionEnds& ends) {
  // Any netlink failure, a closed socket included, goes on to the table, whose error is the one
  // returned.
  auto owner = socketOwnerByNetlink(ends);
  if (owner) return owner;
  return socketOwnerInTable(ends, "/proc/net/tcp");
}

}  // namespace tallywren
