#pragma once

#include "http/ListRequest.h"
#include "sheets/Workbook.h"
#include "store/Database.h"

namespace server::orderlife {

// A statement as a sheet: a header row, then one row per order under the conditions (table
// alias o; the caller scopes them to the company), newest first, at most `maxRows` of them,
// with one column per kind of charge and the order's total. Takes the store's lock while it
// reads.
sheets::Table StatementTable(store::Database& db, const http::Conditions& where, std::int64_t maxRows);

}  // namespace server::orderlife
