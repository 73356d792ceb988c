// The download's blocks, hashed by one thread and then written to the file by another: done in
// the download loop, hashing and writing left the connection unread for more than half the time
// on a fast link, and on one thread together they were the slowest step. Pieces are read straight
// into the block being filled; a full block joins the blocks on their way (at most
// kQueuedBlocks), which pass both threads in order. The first failed write ends the writing, and
// the download loop learns of it when it next hands over a block.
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
  // Queues the last block, waits until everything is written and ends the threads. True when
  // all of it was written.
  bool Finish();
  // Ends the threads, dropping the blocks still on their way: once it returns, the file is no
  // longer touched and may be closed.
  void Stop();
  // The SHA-256 of everything written, after a Finish that returned true.
  std::string HexDigest() { return m_digest.HexDigest(); }

 private:
  bool Queue();
  void Hash();
  void Write();

  const int m_fd;
  const std::size_t m_pieceSize;
  // The download loop's alone.
  std::vector<char> m_filling;
  std::size_t m_used = 0;

  std::mutex m_mutex;
  // For the hashing thread: a block was queued, a write failed or Stop was called.
  std::condition_variable m_queued;
  // For the writing thread: a block was hashed or Stop was called.
  std::condition_variable m_hashed;
  // For the download loop: a block was written, or a write failed.
  std::condition_variable m_written;
  // Guarded by m_mutex.
  std::deque<std::vector<char>> m_toHash;
  std::deque<std::vector<char>> m_toWrite;
  std::vector<std::vector<char>> m_spare;
  // Blocks queued and not yet written.
  std::size_t m_onTheirWay = 0;
  bool m_failed = false;
  bool m_stopping = false;

  // The hashing thread's alone until it has ended.
  Sha256 m_digest;
  // Last: started once every member they use is there.
  std::thread m_hasher;
  std::thread m_writer;
};

}  // namespace drayko::updater
