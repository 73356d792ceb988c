#include "http/PagedList.h"

namespace server::lists {

namespace {

// Sort keys kept at most: 16 bytes each, so the page starts of all lists stay within 64 MiB.
constexpr std::size_t kMaxKeptKeys = std::size_t{1} << 22;

std::string OrderBy(const ListOrder& order) {
  const char* const direction = order.descending ? " DESC" : "";
  return " ORDER BY " + order.first + direction + ", " + order.second + direction;
}

std::string Where(const Conditions& where) { return where.Count() == 0 ? "" : " WHERE " + where.Sql(); }

std::string KeyOf(const ListQuery& list, int pageSize) {
  return std::string(list.owner.list) + '\n' + std::to_string(list.owner.id) + '\n' + std::to_string(pageSize) + '\n' +
         list.from + '\n' + list.where.Key();
}

}  // namespace

std::int64_t ChangeSerial(store::Database& db, const ListOwner& owner) {
  auto serial = db.Prepare("SELECT serial FROM list_changes WHERE list = ?1 AND owner_id = ?2");
  serial.BindAll(owner.list, owner.id);
  return serial.Step() ? serial.Int(0) : 0;
}

PageStartCache::PageStartCache() : m_kept(kMaxKeptKeys) {}

std::shared_ptr<const PageStarts> PageStartCache::Of(store::Database& db, const ListQuery& list, int pageSize) {
  const auto serial = ChangeSerial(db, list.owner);
  const auto key = KeyOf(list, pageSize);
  if (auto kept = m_kept.Find(key, serial)) {
    return kept;
  }
  auto starts = std::make_shared<PageStarts>();
  auto keys = db.Prepare("SELECT " + list.order.first + ", " + list.order.second + " " + list.from + Where(list.where) +
                         OrderBy(list.order));
  list.where.BindTo(keys);
  while (keys.Step()) {
    if (starts->total % pageSize == 0) {
      starts->keys.emplace_back(keys.Int(0), keys.Int(1));
    }
    ++starts->total;
  }
  m_kept.Keep(key, serial, starts, starts->keys.size() + 1);
  return starts;
}

std::vector<store::Row> ReadPage(store::Database& db, const std::string& columns, const ListQuery& list,
                                 const routes::Paging& paging, const PageStarts& starts) {
  const auto index = static_cast<std::size_t>(paging.page - 1);
  if (index >= starts.keys.size()) {
    return {};
  }
  const auto& order = list.order;
  auto sql = "SELECT " + columns + " " + list.from + Where(list.where);
  const auto next = list.where.Count() + 1;
  if (index > 0) {
    // Rows from the page's first one on in the list's order: an index range on the first key,
    // with the rows that share the first row's first key cut by the second.
    const std::string towards = order.descending ? "<" : ">";
    const auto first = "?" + std::to_string(next);
    const auto second = "?" + std::to_string(next + 1);
    sql += (list.where.Count() == 0 ? " WHERE " : " AND ") + order.first + " " + towards + "= " + first + " AND (" +
           order.first + " " + towards + " " + first + " OR " + order.second + " " + towards + "= " + second + ")";
  }
  const auto limit = index > 0 ? next + 2 : next;
  sql += OrderBy(order) + " LIMIT ?" + std::to_string(limit);
  auto rows = db.Prepare(sql);
  list.where.BindTo(rows);
  if (index > 0) {
    rows.Bind(next, starts.keys[index].first).Bind(next + 1, starts.keys[index].second);
  }
  rows.Bind(limit, paging.pageSize);
  std::vector<store::Row> page;
  page.reserve(static_cast<std::size_t>(paging.pageSize));
  while (rows.Step()) {
    page.push_back(rows.Copy());
  }
  return page;
}

nlohmann::json PagedList(store::Database& db, PageStartCache& cache, const routes::Paging& paging,
                         const std::string& columns, const ListQuery& list, const RowReader& read) {
  std::int64_t total = 0;
  std::vector<store::Row> page;
  {
    const auto lock = db.Lock();
    const store::ReadSnapshot snapshot(db);
    const auto starts = cache.Of(db, list, paging.pageSize);
    total = starts->total;
    page = ReadPage(db, columns, list, paging, *starts);
  }
  nlohmann::json result = nlohmann::json::array();
  for (const auto& row : page) {
    result.push_back(read(row));
  }
  return routes::ListReply(std::move(result), total, paging);
}

}  // namespace server::lists
