#pragma once

#include <string>
#include <string_view>

namespace server::http {

// The group of client addresses that limits per address count together: an IPv4 address alone
// (an IPv4-mapped IPv6 address counts as its IPv4 address), an IPv6 address with the other
// addresses of its /64 network, which one subscriber usually holds whole, written
// "2001:db8:1:2::/64". Text that is no address stays as it is.
std::string AddressGroup(std::string_view address);

}  // namespace server::http
