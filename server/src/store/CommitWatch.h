#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <optional>

namespace server::store {

// Tells without a transaction whether a WAL database may have had a commit since an earlier look.
// SQLite keeps a header in the shared-memory file beside the database ("-shm", the wal-index)
// that every commit rewrites, by any connection of any process. A mark taken before a commit and
// one taken after it differ; equal marks mean no commit came between them. A header that cannot
// be read or whose layout is not the known one gives no mark, and the caller asks the store.
//
// The header is read through the connection's own mapping of that file, which SQLite keeps for
// as long as the connection is open. The watch never opens the file itself: closing any
// descriptor of a file ends every POSIX lock the process holds on it, SQLite's own among them,
// and without those locks the next process to open the database believes it is alone and
// rebuilds the file under the server's mapping.
class CommitWatch {
 public:
  static constexpr std::size_t kHeaderBytes = 48;
  using Mark = std::array<std::byte, kHeaderBytes>;

  // Takes the mapping of a connection in WAL mode that has read the database once; the
  // connection must outlive the watch.
  explicit CommitWatch(sqlite3* db);

  std::optional<Mark> Now() const;

 private:
  const std::byte* m_header = nullptr;
};

}  // namespace server::store
