#include "store/CommitWatch.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace server::store {

namespace {

// The wal-index header's version field (its first four bytes, in the machine's byte order) and
// its "initialised" byte, for the layout this reads.
constexpr std::uint32_t kWalIndexVersion = 3007000;
constexpr std::size_t kIsInitOffset = 12;
// SQLite maps the wal-index in regions of this size; the header opens the first.
constexpr int kRegionBytes = 32768;

}  // namespace

CommitWatch::CommitWatch(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr || file->pMethods->iVersion < 2 || file->pMethods->xShmMap == nullptr) {
    return;
  }
  // Region 0 exists once the connection has read the database in WAL mode, and its address stays
  // the same until the connection closes (SQLite's own WAL code keeps it across transactions).
  // Asking without extending never creates or grows the file.
  volatile void* region = nullptr;
  if (file->pMethods->xShmMap(file, 0, kRegionBytes, 0, &region) == SQLITE_OK && region != nullptr) {
    m_header = static_cast<const std::byte*>(const_cast<void*>(region));
  }
}

std::optional<CommitWatch::Mark> CommitWatch::Now() const {
  if (m_header == nullptr) {
    return std::nullopt;
  }
  Mark mark{};
  std::atomic_thread_fence(std::memory_order_acquire);
  std::memcpy(mark.data(), m_header, mark.size());
  std::uint32_t version = 0;
  std::memcpy(&version, mark.data(), sizeof version);
  if (version != kWalIndexVersion || mark[kIsInitOffset] != std::byte{1}) {
    return std::nullopt;
  }
  return mark;
}

}  // namespace server::store
