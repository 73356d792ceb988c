#include "store/Database.h"

namespace server::store {

namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    Fail(db, "prepare");
  }
  m_statement.reset(raw);
}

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
  Fail(m_db, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(m_statement.get());
  sqlite3_clear_bindings(m_statement.get());
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_statement.get(), column); }

double Statement::Real(int column) const { return sqlite3_column_double(m_statement.get(), column); }

std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(m_statement.get(), column);
  const int size = sqlite3_column_bytes(m_statement.get(), column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  m_db.reset(raw);
  if (rc != SQLITE_OK) {
    Fail(raw, "open " + file.string());
  }
  sqlite3_busy_timeout(m_db.get(), 5000);
  Execute("PRAGMA journal_mode=WAL");
  Execute("PRAGMA foreign_keys=ON");
  Execute("PRAGMA synchronous=NORMAL");
}

void Database::Execute(std::string_view sql) {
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

Transaction::Transaction(Database& db) : m_db(db) { m_db.Execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!m_done) {
    try {
      m_db.Execute("ROLLBACK");
    } catch (const DatabaseError&) {
      // A failed rollback leaves SQLite to roll back when the connection closes.
    }
  }
}

void Transaction::Commit() {
  m_db.Execute("COMMIT");
  m_done = true;
}

}  // namespace server::store
