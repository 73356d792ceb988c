#pragma once

#include "OrderServer.h"

#include <string>

namespace ordertest {

// Places an order of 1 x 20GP from Yantian to Futian (and Liwan when twoAddresses), settled
// monthly, for the user of the cookie; returns its order number.
std::string PlaceMonthlyOrder(OrderServer& server, const std::string& cookie, const std::string& so,
                              bool twoAddresses = true);

}  // namespace ordertest
