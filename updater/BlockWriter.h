// The download's blocks, hashed and written to the file by a thread of its own: done in the
// download loop, hashing and writing left the connection unread for more than half the time on
// a fast link. Pieces are read straight into the block being filled; a full block joins a queue
// of at most kQueuedBlocks, which the thread empties in order. The first failed write ends the
// writing, and the download loop learns of it when it next hands over a block.
#pragma once

#include "Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace drayko::updater {

class BlockWriter {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // 8 MiB between the connection and the disk.
  static constexpr std::size_t kQueuedBlocks = 32;

  // Writes to `fd` from its current offset; Room() holds `pieceSize` bytes.
  BlockWriter(int fd, std::size_t pieceSize);
  ~BlockWriter() { Stop(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Where the next piece is read to.
  std::span<char> Room() { return std::span(m_filling).subspan(m_used, m_pieceSize); }
  // Counts `size` bytes read into Room(). A block without room for another piece is queued,
  // once the queue has a place for it. False once a write has failed.
  bool Add(std::size_t size);
  // Queues the last block, waits until everything is written and ends the thread. True when
  // all of it was written.
  bool Finish();
  // Ends the thread, dropping the blocks still queued: once it returns, the file is no longer
  // touched and may be closed.
  void Stop();
  // The SHA-256 of everything written, after a Finish that returned true.
  std::string HexDigest() { return m_digest.HexDigest(); }

 private:
  bool Queue();
  void Run();

  const int m_fd;
  const std::size_t m_pieceSize;
  // The download loop's alone.
  std::vector<char> m_filling;
  std::size_t m_used = 0;

  std::mutex m_mutex;
  // For the thread: a block was queued or Stop was called.
  std::condition_variable m_queued;
  // For the download loop: a block was written, or a write failed.
  std::condition_variable m_written;
  // Guarded by m_mutex.
  std::deque<std::vector<char>> m_queue;
  std::vector<std::vector<char>> m_spare;
  bool m_writing = false;
  bool m_failed = false;
  bool m_stopping = false;

  // The thread's alone until it has ended.
  Sha256 m_digest;
  // Last: started once every member it uses is there.
  std::thread m_thread;
};

}  // namespace drayko::updater
