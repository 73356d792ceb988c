#include "store/CommitWatch.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server::store {

namespace {

// The wal-index header's version field (its first four bytes, in the machine's byte order) and
// its "initialised" byte, for the layout this reads.
constexpr std::uint32_t kWalIndexVersion = 3007000;
constexpr std::size_t kIsInitOffset = 12;
// The header lies in the first page; SQLite sizes the file in regions of 32 KiB.
constexpr std::size_t kMappedBytes = 4096;

}  // namespace

CommitWatch::CommitWatch(const std::filesystem::path& databaseFile) : m_path(databaseFile.string() + "-shm") {}

CommitWatch::~CommitWatch() {
  if (const auto* header = m_header.load(); header != nullptr) {
    ::munmap(const_cast<std::byte*>(header), kMappedBytes);
  }
}

// The file is mapped, not read, so that a look costs no system call. SQLite empties the file only
// when a connection opens the database while no other is open; the watch belongs to a connection
// that stays open as long as the watch, so a mapped page never lies beyond the file's end.
const std::byte* CommitWatch::Header() const {
  const std::byte* header = m_header.load(std::memory_order_acquire);
  if (header != nullptr) {
    return header;
  }
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &status) == 0 && static_cast<std::size_t>(status.st_size) >= kMappedBytes) {
    mapped = ::mmap(nullptr, kMappedBytes, PROT_READ, MAP_SHARED, fd, 0);
  }
  ::close(fd);
  if (mapped == MAP_FAILED) {
    return nullptr;
  }
  const auto* made = static_cast<const std::byte*>(mapped);
  if (!m_header.compare_exchange_strong(header, made, std::memory_order_acq_rel)) {
    // Another thread mapped it first; header now holds that mapping.
    ::munmap(mapped, kMappedBytes);
    return header;
  }
  return made;
}

std::optional<CommitWatch::Mark> CommitWatch::Now() const {
  const std::byte* header = Header();
  if (header == nullptr) {
    return std::nullopt;
  }
  Mark mark{};
  std::atomic_thread_fence(std::memory_order_acquire);
  std::memcpy(mark.data(), header, mark.size());
  std::uint32_t version = 0;
  std::memcpy(&version, mark.data(), sizeof version);
  if (version != kWalIndexVersion || mark[kIsInitOffset] != std::byte{1}) {
    return std::nullopt;
  }
  return mark;
}

}  // namespace server::store
