/*
 * Turns two coordinates into a haversine distance in kilometres, stretches it by a fixed factor
 * for roads, and prices a given road distance.
 */
#include "catalogue/PriceModel.h"

#include <cmath>
#include <numbers>

namespace server::catalogue {

namespace {

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kRoadFactor = 1.3;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double DistanceKm(Coordinates from, Coordinates to) {
  const double dLat = Radians(to.latitude - from.latitude);
  const double dLon = Radians(to.longitude - from.longitude);
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(Radians(from.latitude)) * std::cos(Radians(to.latitude)) * std::sin(dLon / 2) *
                       std::sin(dLon / 2);
  return 2 * kEarthRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

double RoadKm(Coordinates from, Coordinates to) { return DistanceKm(from, to) * kRoadFactor; }

int HaulagePrice(double basePrice, double pricePerKm, double roadKm) {
  const double price = basePrice + pricePerKm * roadKm;
  // Taking off 1e-9 keeps floating-point noise from adding ten yuan: a price of 480.0000000001
  // still gives 480, while 481 becomes 48.1, then 49, and gives 490.
  return static_cast<int>(std::ceil(price / 10.0 - 1e-9)) * 10;
}

}  // namespace server::catalogue
