#include "http/PagedList.h"

#include <algorithm>

namespace server::http {

namespace {

// Sort keys kept at most: 16 bytes each, so the keys of all lists stay within 64 MiB.
constexpr std::size_t kMaxKeptKeys = std::size_t{1} << 22;

// Changes applied to kept keys at most; past this many, or when the store did not name every
// changed row, the keys are read again. The store keeps the last 256 of each owner.
constexpr std::int64_t kMostChangesApplied = 256;

std::string OrderBy(const ListOrder& order) {
  const char* const direction = order.descending ? " DESC" : "";
  return " ORDER BY " + order.first + direction + ", " + order.second + direction;
}

std::string Where(const Conditions& where) { return where.Count() == 0 ? "" : " WHERE " + where.Sql(); }

std::string And(const Conditions& where) { return where.Count() == 0 ? " WHERE " : " AND "; }

std::string KeyOf(const ListQuery& list) {
  return std::string(list.owner.list) + '\n' + std::to_string(list.owner.id) + '\n' + list.from + '\n' +
         list.where.Key();
}

std::shared_ptr<ListKeys> ReadKeys(store::Database& db, const ListQuery& list) {
  auto keys = std::make_shared<ListKeys>();
  auto read = db.Prepare("SELECT " + list.order.first + ", " + list.order.second + " " + list.from + Where(list.where) +
                         " ORDER BY " + list.order.first + ", " + list.order.second);
  list.where.BindTo(read);
  while (read.Step()) {
    keys->keys.emplace_back(read.Int(0), read.Int(1));
  }
  return keys;
}

// The kept keys brought from serial `from` to `to` by the rows the store named for those
// changes: a key a changed row had and has no longer is taken out, and the key it has now is put
// in if the list holds the row (the list's second sort key is the row's id); a row that changed
// in place (its status, say) moves nothing. None when the store did not name a row for every
// change. The keys are changed where they are when nothing else holds them.
std::shared_ptr<ListKeys> ChangedKeys(store::Database& db, const ListQuery& list, std::shared_ptr<const ListKeys> kept,
                                      std::int64_t from, std::int64_t to) {
  if (to - from > kMostChangesApplied) {
    return nullptr;
  }
  auto changes = db.Prepare(
      "SELECT old_first, old_second, row_id FROM list_change_rows WHERE list = ?1 AND owner_id = ?2 AND serial > ?3 "
      "AND serial <= ?4");
  changes.BindAll(list.owner.list, list.owner.id, from, to);
  std::vector<ListKeys::Key> gone;
  std::vector<std::int64_t> rows;
  std::int64_t named = 0;
  while (changes.Step()) {
    ++named;
    if (!changes.IsNull(0)) {
      gone.emplace_back(changes.Int(0), changes.Int(1));
    }
    rows.push_back(changes.Int(2));
  }
  if (named != to - from) {
    return nullptr;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const auto rowParameter = list.where.Count() + 1;
  auto now = db.Prepare("SELECT " + list.order.first + ", " + list.order.second + " " + list.from + Where(list.where) +
                        And(list.where) + list.order.second + " = ?" + std::to_string(rowParameter));
  std::vector<ListKeys::Key> current;
  for (const auto row : rows) {
    now.Reset();
    list.where.BindTo(now);
    now.Bind(rowParameter, row);
    if (now.Step()) {
      current.emplace_back(now.Int(0), now.Int(1));
    }
  }
  std::sort(current.begin(), current.end());

  // Made by this cache and not const: when the cache held the only reference it is ours to change.
  auto keys = kept.use_count() == 1 ? std::const_pointer_cast<ListKeys>(std::move(kept))
                                    : std::make_shared<ListKeys>(*kept);
  auto& all = keys->keys;
  for (const auto& key : gone) {
    if (std::binary_search(current.begin(), current.end(), key)) {
      continue;
    }
    const auto at = std::lower_bound(all.begin(), all.end(), key);
    if (at != all.end() && *at == key) {
      all.erase(at);
    }
  }
  for (const auto& key : current) {
    const auto at = std::lower_bound(all.begin(), all.end(), key);
    if (at == all.end() || *at != key) {
      all.insert(at, key);
    }
  }
  return keys;
}

}  // namespace

std::optional<ListKeys::Key> ListKeys::PageStart(const ListOrder& order, const Paging& paging) const {
  const auto place = static_cast<std::size_t>(paging.Offset());
  if (place >= keys.size()) {
    return std::nullopt;
  }
  return order.descending ? keys[keys.size() - 1 - place] : keys[place];
}

std::int64_t ChangeSerial(store::Database& db, const ListOwner& owner) {
  auto serial = db.Prepare("SELECT serial FROM list_changes WHERE list = ?1 AND owner_id = ?2");
  serial.BindAll(owner.list, owner.id);
  return serial.Step() ? serial.Int(0) : 0;
}

PageStartCache::PageStartCache() : m_kept(kMaxKeptKeys) {}

std::shared_ptr<const ListKeys> PageStartCache::Of(store::Database& db, const ListQuery& list) {
  const auto serial = ChangeSerial(db, list.owner);
  const auto key = KeyOf(list);
  if (auto kept = m_kept.Find(key, serial)) {
    return kept;
  }
  auto [keptSerial, kept] = m_kept.Take(key);
  auto keys = kept && keptSerial < serial ? ChangedKeys(db, list, std::move(kept), keptSerial, serial) : nullptr;
  if (!keys) {
    keys = ReadKeys(db, list);
  }
  m_kept.Keep(key, serial, keys, keys->keys.size() + 1);
  return keys;
}

std::vector<store::Row> ReadPage(store::Database& db, const std::string& columns, const ListQuery& list,
                                 const Paging& paging, const ListKeys* keys) {
  const auto& order = list.order;
  std::optional<ListKeys::Key> start;
  if (paging.page > 1) {
    start = keys->PageStart(order, paging);
    if (!start) {
      return {};
    }
  }
  auto sql = "SELECT " + columns + " " + list.from + Where(list.where);
  const auto next = list.where.Count() + 1;
  if (start) {
    // Rows from the page's first one on in the list's order: an index range on the first key,
    // with the rows that share the first row's first key cut by the second.
    const std::string towards = order.descending ? "<" : ">";
    const auto first = "?" + std::to_string(next);
    const auto second = "?" + std::to_string(next + 1);
    sql += And(list.where) + order.first + " " + towards + "= " + first + " AND (" + order.first + " " + towards + " " +
           first + " OR " + order.second + " " + towards + "= " + second + ")";
  }
  const auto limit = start ? next + 2 : next;
  sql += OrderBy(order) + " LIMIT ?" + std::to_string(limit);
  auto rows = db.Prepare(sql);
  list.where.BindTo(rows);
  if (start) {
    rows.Bind(next, start->first).Bind(next + 1, start->second);
  }
  rows.Bind(limit, paging.pageSize);
  std::vector<store::Row> page;
  page.reserve(static_cast<std::size_t>(paging.pageSize));
  while (rows.Step()) {
    page.push_back(rows.Copy());
  }
  return page;
}

nlohmann::json PagedList(store::Database& db, PageStartCache& cache, const Paging& paging,
                         const std::string& columns, const ListQuery& list, const RowReader& read) {
  std::int64_t total = 0;
  std::vector<store::Row> page;
  {
    const auto lock = db.Lock();
    const store::ReadSnapshot snapshot(db);
    const auto keys = cache.Of(db, list);
    total = keys->Total();
    page = ReadPage(db, columns, list, paging, keys.get());
  }
  nlohmann::json result = nlohmann::json::array();
  for (const auto& row : page) {
    result.push_back(read(row));
  }
  return ListReply(std::move(result), total, paging);
}

}  // namespace server::http
