// An open file descriptor that is closed when it goes out of scope, and whole reads through it.
#pragma once

#include <optional>
#include <string>

namespace drayko::updater {

class FileHandle {
 public:
  explicit FileHandle(int fd) : m_fd(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Valid() const { return m_fd >= 0; }
  int Get() const { return m_fd; }
  // False when the system reported a failure (a delayed write error, for one).
  bool Close();

 private:
  int m_fd;
};

// The whole content of the open file `fd` from its start, whatever its read position.
std::optional<std::string> ReadWholeFile(int fd);

// Writes all of `data` to `fd`.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace drayko::updater
