/*
 * Reads and writes whole files through raw descriptors, carrying on after interrupted calls and
 * partial transfers and reporting other failures to the caller.
 */
#include "FileHandle.h"

#include <array>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace drayko::updater {

bool FileHandle::Close() {
  if (m_fd < 0) return true;
  const bool ok = close(m_fd) == 0;
  // Forgotten even when close failed: the number may already belong to another file, which a
  // second close would hit.
  m_fd = -1;
  return ok;
}

std::optional<std::string> ReadWholeFile(int fd) {
  std::string bytes;
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(std::size_t(info.st_size));
  std::array<char, 64 * 1024> block{};
  for (;;) {
    // The bytes gathered so far are the next offset, so the descriptor's own position is neither
    // used nor moved.
    const ssize_t count = pread(fd, block.data(), block.size(), off_t(bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return bytes;
    bytes.append(block.data(), std::size_t(count));
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop might never end.
    if (written <= 0) return false;
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

}  // namespace drayko::updater
