/*
 * Wraps one SQLite connection and turns its error codes into DatabaseError. Prepare hands out a
 * Statement, which binds, steps and reads; when it is destroyed, its deleter gives the SQLite
 * statement back through Return, for the next Prepare of the same text. A Statement must therefore
 * be gone before its Database. Transaction and ReadSnapshot send their BEGIN and COMMIT through
 * Prepare as well. m_cacheMutex guards only the cache, so callers whose statements belong together
 * hold the store's lock.
 */
#include "store/Database.h"

namespace server::store {

namespace {

// The handle is null when SQLite could not allocate a connection, and then there is none to ask
// for a message.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Statements of one SQL text kept ready beyond this many are finalised: only nested uses of the
// same text need more than one.
constexpr std::size_t kCachedPerText = 4;
// Distinct texts kept; a text beyond them (SQL built from many filter combinations) is prepared
// each time rather than letting the cache grow without bound.
constexpr std::size_t kCachedTexts = 1024;

}  // namespace

// Without an owner and slot the statement belongs to no cache entry and is finalised.
void StatementDeleter::operator()(sqlite3_stmt* statement) const {
  if (owner && slot) {
    owner->Return(statement, *slot);
  } else {
    sqlite3_finalize(statement);
  }
}

Statement::Statement(sqlite3* db, sqlite3_stmt* statement, StatementDeleter deleter)
    : m_db(db), m_statement(statement, deleter) {}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(m_statement.get(), index, value) != SQLITE_OK) {
    Fail(m_db, "bind");
  }
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (sqlite3_bind_double(m_statement.get(), index, value) != SQLITE_OK) {
    Fail(m_db, "bind");
  }
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary may be bound. A
  // view whose data pointer is null binds NULL, not empty text.
  if (sqlite3_bind_text(m_statement.get(), index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail(m_db, "bind");
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (sqlite3_bind_null(m_statement.get(), index) != SQLITE_OK) {
    Fail(m_db, "bind");
  }
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(m_statement.get());
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // Everything else throws, including a constraint violation and a lock still held when the busy
  // timeout ends.
  Fail(m_db, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  // The result is ignored because it only repeats the failure of the last step, which Step has
  // already thrown.
  sqlite3_reset(m_statement.get());
  // A reset alone keeps the bound values, which would carry over into the next use.
  sqlite3_clear_bindings(m_statement.get());
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

double Statement::Real(int column) const { return sqlite3_column_double(m_statement.get(), column); }

std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(m_statement.get(), column);
  // Asked after the text, since reading a number as text converts it and the size must be that of
  // the converted form.
  const int size = sqlite3_column_bytes(m_statement.get(), column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

// Duplicates each value, so the Row stays readable after the statement moves on, is reset or is
// destroyed.
Row Statement::Copy() const {
  Row row;
  const int count = sqlite3_column_count(m_statement.get());
  row.m_values.reserve(static_cast<std::size_t>(count));
  for (int column = 0; column < count; ++column) {
    row.m_values.emplace_back(sqlite3_value_dup(sqlite3_column_value(m_statement.get(), column)));
    if (!row.m_values.back()) {
      throw DatabaseError("out of memory copying a row");
    }
  }
  return row;
}

// A column the row does not have throws std::out_of_range, here and in the other Row getters.
std::int64_t Row::Int(int column) const { return sqlite3_value_int64(m_values.at(static_cast<std::size_t>(column)).get()); }

double Row::Real(int column) const { return sqlite3_value_double(m_values.at(static_cast<std::size_t>(column)).get()); }

std::string Row::Text(int column) const {
  auto* value = m_values.at(static_cast<std::size_t>(column)).get();
  const auto* text = sqlite3_value_text(value);
  const int size = sqlite3_value_bytes(value);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

bool Row::IsNull(int column) const {
  return sqlite3_value_type(m_values.at(static_cast<std::size_t>(column)).get()) == SQLITE_NULL;
}

std::unique_ptr<sqlite3, ConnectionDeleter> Database::Open(const std::filesystem::path& file) {
  // SQLite's memory statistics take a process-wide lock on every allocation; the server reads none.
  static std::once_flag configured;
  // sqlite3_config is accepted only before SQLite initialises itself, which the first open brings
  // about, so this must come first.
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  // Owned before rc is checked, because a failed open usually still yields a handle that has to be
  // closed.
  std::unique_ptr<sqlite3, ConnectionDeleter> db(raw);
  if (rc != SQLITE_OK) {
    Fail(raw, "open " + file.string());
  }
  sqlite3_busy_timeout(db.get(), 5000);
  const auto execute = [&db](const char* sql) {
    if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db.get(), sql);
    }
  };
  execute("PRAGMA journal_mode=WAL");
  execute("PRAGMA foreign_keys=ON");
  // In WAL mode this may lose the latest commits in a power cut but does not corrupt the database.
  execute("PRAGMA synchronous=NORMAL");
  // One read in WAL mode opens and maps the shared-memory file, which the commit watch reads.
  execute("SELECT 1 FROM sqlite_schema LIMIT 1");
  return db;
}

Database::Database(const std::filesystem::path& file) : m_db(Open(file)), m_watch(m_db.get()) {}

Database::~Database() {
  // Members are destroyed after this body, so the cached statements are finalised before their
  // connection closes.
  for (auto& [text, statements] : m_cache) {
    for (auto* statement : statements) {
      sqlite3_finalize(statement);
    }
  }
}

Statement Database::Prepare(std::string_view sql) {
  std::vector<sqlite3_stmt*>* slot = nullptr;
  {
    const std::lock_guard lock(m_cacheMutex);
    auto entry = m_cache.find(sql);
    if (entry == m_cache.end() && m_cache.size() < kCachedTexts) {
      entry = m_cache.emplace(std::string(sql), std::vector<sqlite3_stmt*>()).first;
    }
    // The Statement keeps this pointer after the mutex is released, so a cache entry must stay in
    // place while the Database lives; nothing here erases one.
    slot = entry == m_cache.end() ? nullptr : &entry->second;
    if (slot && !slot->empty()) {
      sqlite3_stmt* statement = slot->back();
      // Taken out while in use: a nested Prepare of the same text cannot get the same statement
      // and prepares another.
      slot->pop_back();
      return Statement(m_db.get(), statement, {this, slot});
    }
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(m_db.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    Fail(m_db.get(), "prepare");
  }
  // A text beyond kCachedTexts has no slot, and its null owner makes the deleter finalise it.
  return Statement(m_db.get(), raw, {slot ? this : nullptr, slot});
}

void Database::Return(sqlite3_stmt* statement, std::vector<sqlite3_stmt*>& slot) {
  // A caller may stop at a row, as RecoveryTickets::IsLive does; without the reset the cached
  // statement would hold that read open.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  {
    const std::lock_guard lock(m_cacheMutex);
    if (slot.size() < kCachedPerText) {
      slot.push_back(statement);
      return;
    }
  }
  sqlite3_finalize(statement);
}

void Database::Execute(std::string_view sql) {
  // sqlite3_exec needs a closing zero byte, which a string_view does not promise.
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string error = message ? message : "unknown error";
    sqlite3_free(message);
    throw DatabaseError("execute: " + error);
  }
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(m_db.get()); }

int Database::Changes() const { return sqlite3_changes(m_db.get()); }

// IMMEDIATE takes the write lock at once, so any waiting happens here and not at the first write.
Transaction::Transaction(Database& db) : m_db(db) { m_db.Prepare("BEGIN IMMEDIATE").Run(); }

Transaction::~Transaction() {
  if (!m_done) {
    try {
      m_db.Prepare("ROLLBACK").Run();
    } catch (const DatabaseError&) {
      // A failed rollback leaves SQLite to roll back when the connection closes.
    }
  }
}

void Transaction::Commit() {
  m_db.Prepare("COMMIT").Run();
  // Set only once COMMIT has succeeded; if it throws, the destructor still tries to roll back.
  m_done = true;
}

// A plain BEGIN fixes nothing yet: the snapshot is that of the first read after it.
ReadSnapshot::ReadSnapshot(Database& db) : m_db(db) { m_db.Prepare("BEGIN").Run(); }

ReadSnapshot::~ReadSnapshot() {
  try {
    m_db.Prepare("COMMIT").Run();
  } catch (const DatabaseError&) {
    // Ending a transaction that wrote nothing does not fail in practice; a destructor must not
    // throw all the same.
  }
}

}  // namespace server::store
