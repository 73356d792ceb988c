#pragma once

#include "store/CommitWatch.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace server::store {

// Raised for every failed SQLite call. The text is for the operator's log only; replies to
// clients never carry it.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database;

// A result row copied out of its statement, read the way the statement reads it (with SQLite's
// own conversions), so that the work on it can wait until the store's lock is let go.
class Row {
 public:
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  friend class Statement;
  struct ValueDeleter {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
  };
  std::vector<std::unique_ptr<sqlite3_value, ValueDeleter>> m_values;
};

// Statements come from the connection's cache and go back to it when done with, so a route's SQL
// is parsed once per connection rather than on every request.
struct StatementDeleter {
  Database* owner = nullptr;
  std::vector<sqlite3_stmt*>* slot = nullptr;
  void operator()(sqlite3_stmt* statement) const;
};

// One prepared statement. Values are always bound, never spliced into the SQL text.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement, StatementDeleter deleter);

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view value);
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
  Statement& BindNull(int index);

  // Binds the values to ?1, ?2, ... in order.
  template <typename... Values>
  Statement& BindAll(const Values&... values) {
    int index = 0;
    (Bind(++index, values), ...);
    return *this;
  }

  // Advances to the next row; false when there is none.
  bool Step();
  // Runs a statement that yields no rows.
  void Run();
  void Reset();

  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;
  // The current row, copied.
  Row Copy() const;

 private:
  sqlite3* m_db;
  std::unique_ptr<sqlite3_stmt, StatementDeleter> m_statement;
};

struct ConnectionDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// The server's one SQLite connection (WAL, foreign keys on). Request threads share it: every
// use holds the lock returned by Lock(), which keeps statements of one operation together.
class Database {
 public:
  explicit Database(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(m_mutex); }

  // One statement of SQL text; the text is also the cache key, so it must not carry values.
  Statement Prepare(std::string_view sql);
  // Runs a script of one or more statements, uncached (schema changes, pragmas).
  void Execute(std::string_view sql);
  std::int64_t LastInsertId() const;
  int Changes() const;
  // Tells whether any connection committed since an earlier look (see CommitWatch).
  const CommitWatch& Watch() const { return m_watch; }

 private:
  friend struct StatementDeleter;
  static std::unique_ptr<sqlite3, ConnectionDeleter> Open(const std::filesystem::path& file);
  void Return(sqlite3_stmt* statement, std::vector<sqlite3_stmt*>& slot);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  std::unique_ptr<sqlite3, ConnectionDeleter> m_db;
  CommitWatch m_watch;
  std::mutex m_mutex;
  std::mutex m_cacheMutex;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> m_cache;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit().
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& m_db;
  bool m_done = false;
};

// BEGIN ... COMMIT around reads that must see one state of the store, whatever other
// connections commit meanwhile.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Database& db);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  Database& m_db;
};

}  // namespace server::store
