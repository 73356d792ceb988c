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

CommitWatch::CommitWatch(const std::filesystem::path& databaseFile) : m_path(databaseFile.string() + "-shm") {}

CommitWatch::~CommitWatch() {
  if (const int fd = m_fd.load(); fd >= 0) {
    ::close(fd);
  }
}

int CommitWatch::File() const {
  int fd = m_fd.load(std::memory_order_acquire);
  if (fd >= 0) {
    return fd;
  }
  const int opened = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    return -1;
  }
  if (!m_fd.compare_exchange_strong(fd, opened, std::memory_order_acq_rel)) {
    // Another thread opened it first; fd now holds that one.
    ::close(opened);
    return fd;
  }
  return opened;
}

std::optional<CommitWatch::Mark> CommitWatch::Now() const {
  Mark mark{};
  const int fd = File();
  // A read, not a mapping: the file can never be shorter than a mapping expects under a read.
  if (fd < 0 || ::pread(fd, mark.data(), mark.size(), 0) != static_cast<ssize_t>(mark.size())) {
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
