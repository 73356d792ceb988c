#pragma once

#include "http/KeptUntilChange.h"
#include "http/ListRequest.h"
#include "http/Lists.h"
#include "store/Database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::lists {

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

// The number of a list's rows and the sort keys of the first row of every page of one size.
struct PageStarts {
  std::int64_t total = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;
};

// Page starts by list, owner, conditions and page size, read again when the owner's list has
// changed. Used under the store's lock.
class PageStartCache {
 public:
  PageStartCache();

  // The page starts of the list at the page size: read with one pass over the list's index
  // when none are kept for the owner's current change serial.
  std::shared_ptr<const PageStarts> Of(store::Database& db, const ListQuery& list, int pageSize);

 private:
  KeptUntilChange<PageStarts> m_kept;
};

// The rows of one page, copied out under the store's lock: SELECT <columns> of the list from
// the page's first row on, sought by its sort keys (page 1 from the list's top), as many as a
// page holds. A page past the end has none.
std::vector<store::Row> ReadPage(store::Database& db, const std::string& columns, const ListQuery& list,
                                 const routes::Paging& paging, const PageStarts& starts);

// One page of the list as a list reply, with the count of all its rows; each row read into
// JSON by read after the store's lock is let go.
using RowReader = std::function<nlohmann::json(const store::Row&)>;
nlohmann::json PagedList(store::Database& db, PageStartCache& cache, const routes::Paging& paging,
                         const std::string& columns, const ListQuery& list, const RowReader& read);

}  // namespace server::lists
