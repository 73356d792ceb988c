#pragma once

#include <array>

namespace server::catalogue {

struct Coordinates {
  double latitude = 0;
  double longitude = 0;
};

// Great-circle distance in kilometres.
double DistanceKm(Coordinates from, Coordinates to);

// Road distance estimated from the straight line: Pearl River Delta roads wind around the
// estuary and the hills, about a third longer than the line.
double RoadKm(Coordinates from, Coordinates to);

// Haulage price of one container: base charge plus the charge per road kilometre for the round
// trip's loaded leg, rounded up to whole tens of yuan as the platform quotes them.
int HaulagePrice(double basePrice, double pricePerKm, double roadKm);

}  // namespace server::catalogue
