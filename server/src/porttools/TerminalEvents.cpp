/*
 * Keeps each container's reports as rows of JSON in terminal_events and builds its record on
 * demand by replaying them. AddTerminalEvent only appends, after checking the number and the field
 * names, so earlier rows stay as they were; TerminalRecord merges the rows of one container, and
 * TerminalContainers counts them for the listing.
 */
#include "porttools/TerminalEvents.h"

#include "porttools/ContainerNumber.h"

#include <algorithm>
#include <iterator>

namespace server::porttools {

namespace {

// ContainerNbr is not among them: the record always carries the number it was asked for.
constexpr std::string_view kFields[] = {
    "dbid",         "LineId",         "SzTpHt",          "IsoCode",         "BookingEdo",      "Category",
    "Status",       "ReleaseStatus",  "Location",        "GrossWeight",     "Vgm",             "Vgmtype",
    "Avesselname",  "Outboundvoy",    "PolAlias",        "PodAlias",        "Destination",     "SealNbr1",
    "SealNbr2",     "HazClass",       "Undg",            "TempRequired",    "Damaged",         "GroupId",
    "CicTime",      "CicStatus",      "IMO",             "InBusinessVoy",   "OutBusinessVoy",  "CIQ",
    "CUS",          "Voucher",        "DepVesselVoyage", "DepVesselPosition", "DepTruckNbr",   "OutVesselVoyage",
    "OutVesselPosition", "OutTruckNbr", "OutTime"};

}  // namespace

// The match is exact, case included: Status passes, status does not.
bool IsTerminalField(std::string_view name) {
  return std::ranges::find(kFields, name) != std::end(kFields);
}

void AddTerminalEvent(store::Database& db, const std::string& containerNo,
                      const std::map<std::string, std::string>& fields, std::int64_t now) {
  // The number has to arrive normalised; it is stored and later looked up exactly as given.
  if (!IsContainerNumber(containerNo)) {
    throw TerminalEventError("not a container number (check digit): " + containerNo);
  }
  if (fields.empty()) {
    throw TerminalEventError("an event needs at least one field");
  }
  nlohmann::json record = nlohmann::json::object();
  for (const auto& [name, value] : fields) {
    // One unknown name refuses the whole event, as the insert comes after the loop.
    if (!IsTerminalField(name)) {
      throw TerminalEventError("unknown field: " + name);
    }
    record[name] = value;
  }
  db.Prepare("INSERT INTO terminal_events(container_no, recorded_at, fields) VALUES (?1, ?2, ?3)")
      .BindAll(containerNo, now, record.dump())
      .Run();
}

std::optional<nlohmann::json> TerminalRecord(store::Database& db, const std::string& containerNo) {
  // The order decides the result, since a later event overrides an earlier one.
  auto events = db.Prepare("SELECT fields FROM terminal_events WHERE container_no = ?1 ORDER BY id");
  events.BindAll(containerNo);
  std::optional<nlohmann::json> record;
  while (events.Step()) {
    if (!record) {
      record = nlohmann::json::object();
    }
    // Fields of the same name are replaced and the rest kept: Status=F Location=Y-03-12 followed
    // by Location=Y-04-01 leaves Status=F Location=Y-04-01. An empty value overwrites too; it does
    // not remove the field.
    record->update(nlohmann::json::parse(events.Text(0)));
  }
  if (record) {
    (*record)["ContainerNbr"] = containerNo;
  }
  return record;
}

std::vector<TerminalContainer> TerminalContainers(store::Database& db) {
  auto rows = db.Prepare(
      "SELECT container_no, COUNT(*), MAX(recorded_at) FROM terminal_events GROUP BY container_no ORDER BY container_no");
  std::vector<TerminalContainer> containers;
  while (rows.Step()) {
    containers.push_back({rows.Text(0), rows.Int(1), rows.Int(2)});
  }
  return containers;
}

}  // namespace server::porttools
