#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace server::store {

// Tells without a transaction whether a WAL database may have had a commit since an earlier look.
// SQLite keeps a header in the shared-memory file beside the database ("-shm", the wal-index)
// that every commit rewrites, by any connection of any process. A mark taken before a commit and
// one taken after it differ; equal marks mean no commit came between them. A header that cannot
// be read or whose layout is not the known one gives no mark, and the caller asks the store.
class CommitWatch {
 public:
  static constexpr std::size_t kHeaderBytes = 48;
  using Mark = std::array<std::byte, kHeaderBytes>;

  explicit CommitWatch(const std::filesystem::path& databaseFile);
  ~CommitWatch();
  CommitWatch(const CommitWatch&) = delete;
  CommitWatch& operator=(const CommitWatch&) = delete;

  std::optional<Mark> Now() const;

 private:
  // The shared-memory file appears with the first read of the write-ahead log, so it is mapped
  // at the first look that finds it.
  const std::byte* Header() const;

  const std::string m_path;
  mutable std::atomic<const std::byte*> m_header{nullptr};
};

}  // namespace server::store
