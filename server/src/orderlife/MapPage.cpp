/*
 * Draws an order's route as a self-contained HTML page with an inline SVG. MapPage reads the
 * terminal and then the factory addresses into one list of stops, fits their coordinates into a
 * fixed canvas, and builds the line and the markers from that list. The order's status decides
 * through ContainerAt whether and where the container is drawn. The terminal has to stay first in
 * the list, since both the marker classes and the container's position rely on it.
 */
#include "orderlife/MapPage.h"

#include "http/Text.h"
#include "orders/OrderStatus.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace server::orderlife {

namespace {

struct Stop {
  std::string name;
  double latitude = 0;
  double longitude = 0;
};

constexpr double kWidth = 760;
constexpr double kHeight = 380;
constexpr double kMargin = 50;

// Where the container stands: at the terminal until it is picked up and again once back, on the
// road between, at the first factory while it is loaded there.
struct Position {
  double latitude = 0;
  double longitude = 0;
};
std::optional<Position> ContainerAt(int status, const Stop& terminal, const Stop& factory) {
  // Linear interpolation from terminal to factory: with latitudes 22.5 and 22.9, a share of 0.5
  // gives 22.7.
  const auto between = [&](double share) {
    return Position{terminal.latitude + (factory.latitude - terminal.latitude) * share,
                    terminal.longitude + (factory.longitude - terminal.longitude) * share};
  };
  switch (status) {
    case 5:
    case orders::kFinished:
      return between(0);
    case 6:
      return between(0.5);
    case 7:
      return between(1);
    case 8:
      return between(0.5);
    // Statuses before 5 and a cancelled order have no position, so MapPage draws no container for
    // them.
    default:
      return std::nullopt;
  }
}

// One decimal is enough for canvas units; snprintf cuts at the buffer's size instead of writing
// past it.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

std::string MapPage(store::Database& db, std::int64_t orderId) {
  auto order = db.Prepare(
      "SELECT o.order_no, o.status, t.name, t.latitude, t.longitude FROM orders o "
      "JOIN terminals t ON t.id = o.terminal_id WHERE o.id = ?1");
  order.BindAll(orderId);
  // The id must belong to an existing order whose terminal is in terminals, because the inner join
  // gives no row otherwise.
  order.Step();
  const auto orderNo = order.Text(0);
  const int status = static_cast<int>(order.Int(1));
  std::vector<Stop> stops{{order.Text(2), order.Real(3), order.Real(4)}};
  auto addresses = db.Prepare(
      "SELECT a.factory_name, COALESCE(d.latitude, c.latitude), COALESCE(d.longitude, c.longitude) "
      "FROM order_addresses a LEFT JOIN districts d ON d.id = a.district_id LEFT JOIN cities c ON c.id = a.city_id "
      "WHERE a.order_id = ?1 ORDER BY a.position");
  addresses.BindAll(orderId);
  while (addresses.Step()) {
    // An address takes its district's coordinates, or its city's where those are null. With
    // neither it is left out, so stops[1] is the first factory that can be placed, not necessarily
    // the first address.
    if (!addresses.IsNull(1) && !addresses.IsNull(2)) {
      stops.push_back({addresses.Text(0), addresses.Real(1), addresses.Real(2)});
    }
  }

  double north = stops.front().latitude, south = north, east = stops.front().longitude, west = east;
  for (const auto& stop : stops) {
    north = std::max(north, stop.latitude);
    south = std::min(south, stop.latitude);
    east = std::max(east, stop.longitude);
    west = std::min(west, stop.longitude);
  }
  // The floor of 0.01 degrees keeps the divisions below from dividing by zero when there is one
  // stop or all coincide.
  const double span = std::max({north - south, east - west, 0.01});
  // One scale serves both axes, so the drawing is not stretched. A span of 0.5 degrees gives
  // min(660 / 0.5, 280 / 0.5) = 560 units per degree.
  const double scale = std::min((kWidth - 2 * kMargin) / span, (kHeight - 2 * kMargin) / span);
  const auto x = [&](double longitude) { return Number(kMargin + (longitude - west) * scale); };
  // SVG's y grows downwards while latitude grows northwards, so the southernmost stop lands at 380
  // - 50 = 330.
  const auto y = [&](double latitude) { return Number(kHeight - kMargin - (latitude - south) * scale); };

  std::string road;
  for (const auto& stop : stops) {
    road += x(stop.longitude) + "," + y(stop.latitude) + " ";
  }
  std::string marks;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const auto& stop = stops[i];
    const bool terminal = i == 0;
    marks += "<circle class=\"" + std::string(terminal ? "terminal" : "factory") + "\" cx=\"" + x(stop.longitude) +
             "\" cy=\"" + y(stop.latitude) + "\" r=\"7\"/><text x=\"" + x(stop.longitude) + "\" y=\"" +
             y(stop.latitude) + "\" dy=\"-12\">" + http::HtmlText(stop.name) + "</text>";
  }
  if (stops.size() > 1) {
    if (const auto at = ContainerAt(status, stops[0], stops[1])) {
      // The translate moves the 18 by 10 rectangle by half its size, so that its centre lies on
      // the position.
      marks += "<rect id=\"container\" x=\"" + x(at->longitude) + "\" y=\"" + y(at->latitude) +
               "\" width=\"18\" height=\"10\" transform=\"translate(-9,-5)\"/>";
    }
  }
  // The viewBox repeats kWidth and kHeight as literals, so they have to change together. The order
  // number, status name and stop names go through HtmlText before they enter the markup.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + http::HtmlText(orderNo) +
         "</title><style>body{margin:0;font:12px sans-serif;background:#eef3f7}"
         "svg{display:block;width:100%;height:395px}polyline{fill:none;stroke:#3a8ee6;stroke-width:3}"
         ".terminal{fill:#1c5fa8}.factory{fill:#e67e22}#container{fill:#27ae60}text{text-anchor:middle}"
         "p{position:absolute;top:6px;left:10px;margin:0}</style></head><body><p>" +
         http::HtmlText(orderNo) + " " + http::HtmlText(orders::StatusName(status)) +
         "</p><svg viewBox=\"0 0 760 380\"><polyline points=\"" + road + "\"/>" +
         marks + "</svg></body></html>";
}

}  // namespace server::orderlife
