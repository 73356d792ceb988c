#include "store/CommitWatch.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace server::store {

namespace {

// The wal-index header's version field (its first four bytes, in the machine's byte order) and
// its "initialised" byte, for the layout this reads.
constexpr std::uint32_t kWalIndexVersion = 3007000;
constexpr std::size_t kIsInitOffset = 12;

}  // namespace

CommitWatch::CommitWatch(const std::filesystem::path& databaseFile)
    : m_fd(::open((databaseFile.string() + "-shm").c_str(), O_RDONLY | O_CLOEXEC)) {}

CommitWatch::~CommitWatch() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

std::optional<CommitWatch::Mark> CommitWatch::Now() const {
  Mark mark{};
  // A read, not a mapping: the file can never be shorter than a mapping expects under a read.
  if (m_fd < 0 || ::pread(m_fd, mark.data(), mark.size(), 0) != static_cast<ssize_t>(mark.size())) {
    return std::nullopt;
  }
  std::uint32_t version = 0;
  std::memcpy(&version, mark.data(), sizeof version);
  if (version != kWalIndexVersion || mark[kIsInitOffset] != std::byte{1}) {
    return std::nullopt;
  }
  return mark;
}

}  // namespace server::store
