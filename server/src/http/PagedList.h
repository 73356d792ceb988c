#pragma once

#include "http/KeptUntilChange.h"
#include "http/ListRequest.h"
#include "http/Lists.h"
#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

// How a list is ordered: by two whole-number columns (a time and an id, or an id twice), both
// descending or both ascending. Each list has an index that leads with its conditions'
// equalities and ends with these columns, so that a page's first row is found by one seek.
struct ListOrder {
  std::string first;
  std::string second;
  bool descending = true;
};

// Whose writes renew what is kept of a list: the list's table as list_changes names it and the
// owner (company or user) whose rows it shows.
struct ListOwner {
  std::string_view list;
  std::int64_t id = 0;
};

// The change serial of the owner's list, moved by the store's triggers on every write that can
// change which rows the list holds or where they stand; 0 before the first.
std::int64_t ChangeSerial(store::Database& db, const ListOwner& owner);

// A list: "<from> WHERE <where>" in its order, owned by one company or user.
struct ListQuery {
  std::string from;
  Conditions where;
  ListOrder order;
  ListOwner owner;
};

// The sort keys of every row of a list, ascending whatever the list's order: a new row of a list
// ordered by time or id comes at the end, where it costs least to add.
struct ListKeys {
  using Key = std::pair<std::int64_t, std::int64_t>;
  std::vector<Key> keys;

  std::int64_t Total() const { return static_cast<std::int64_t>(keys.size()); }
  // The keys of the first row of the page (from 1) in the list's order; none past the end.
  std::optional<Key> PageStart(const ListOrder& order, const Paging& paging) const;
};

// List keys by list, owner and conditions, kept for the owner's change serial. When the serial
// has moved by the changes of a few rows that the store named (list_change_rows), the kept keys
// are brought up to date from those rows; otherwise they are read again with one pass over the
// list's index. Used under the store's lock.
class PageStartCache {
 public:
  PageStartCache();

  std::shared_ptr<const ListKeys> Of(store::Database& db, const ListQuery& list);

 private:
  KeptUntilChange<ListKeys> m_kept;
};

// The rows of one page, copied out under the store's lock: SELECT <columns> of the list from
// the page's first row on, sought by its sort keys, as many as a page holds. Page 1 is read from
// the list's top and needs no keys (keys may be null); a page past the end has none.
std::vector<store::Row> ReadPage(store::Database& db, const std::string& columns, const ListQuery& list,
                                 const Paging& paging, const ListKeys* keys);

// One page of the list as a list reply, with the count of all its rows; each row read into
// JSON by read after the store's lock is let go.
using RowReader = std::function<nlohmann::json(const store::Row&)>;
nlohmann::json PagedList(store::Database& db, PageStartCache& cache, const Paging& paging,
                         const std::string& columns, const ListQuery& list, const RowReader& read);

}  // namespace server::http
