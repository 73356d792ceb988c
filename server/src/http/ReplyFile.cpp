/*
 * Wraps the descriptor of one regular file: Open checks it and records its size, Read fetches
 * ranges, and the destructor closes it.
 */
#include "http/ReplyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server::http {

std::shared_ptr<const ReplyFile> ReplyFile::Open(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return nullptr;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  return std::shared_ptr<const ReplyFile>(new ReplyFile(descriptor, static_cast<std::uint64_t>(status.st_size)));
}

ReplyFile::~ReplyFile() { close(m_descriptor); }

bool ReplyFile::Read(std::uint64_t offset, std::span<char> into) const {
  std::size_t got = 0;
  while (got < into.size()) {
    // pread leaves the descriptor's own position alone, so reads don't depend on each other's
    // order; it may return less than asked, hence the loop.
    const auto read = pread(m_descriptor, into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (read <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(read);
  }
  return true;
}

}  // namespace server::http
