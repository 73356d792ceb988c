#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace server::http {

// A file sent as a reply's body. The engine reads it in pieces on its workers as the client
// takes them, so a reply holds one piece in memory however large the file and however slowly
// the client reads.
class ReplyFile {
 public:
  // The regular file at `path`, open for reading; null when there is none.
  static std::shared_ptr<const ReplyFile> Open(const std::filesystem::path& path);
  ~ReplyFile();
  ReplyFile(const ReplyFile&) = delete;
  ReplyFile& operator=(const ReplyFile&) = delete;

  // Its size when it was opened, which the reply announces.
  std::uint64_t Size() const { return m_size; }
  // Fills `into` from `offset`; false when the file has shrunk or cannot be read.
  bool Read(std::uint64_t offset, std::span<char> into) const;

 private:
  ReplyFile(int descriptor, std::uint64_t size) : m_descriptor(descriptor), m_size(size) {}

  int m_descriptor;
  std::uint64_t m_size;
};

}  // namespace server::http
