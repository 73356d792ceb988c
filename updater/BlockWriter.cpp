/*
 * Passes buffers round in a circle: the caller fills m_filling without the lock, Queue moves it to
 * m_toHash, the hashing thread moves it on to m_toWrite, and the writing thread gives it back
 * through m_spare to be filled again. The mutex guards the hand-overs, while filling, hashing and
 * writing run outside it. Finish or Stop comes last, since both end the threads for good.
 */
#include "BlockWriter.h"

#include "FileHandle.h"

#include <utility>

namespace drayko::updater {

BlockWriter::BlockWriter(int fd, std::size_t pieceSize)
    : m_fd(fd),
      m_pieceSize(pieceSize),
      m_filling(kBlockSize),
      m_hasher([this] { Hash(); }),
      m_writer([this] { Write(); }) {}

bool BlockWriter::Add(std::size_t size) {
  m_used += size;
  // Room() must keep space for a whole piece: with a pieceSize of 2048, m_used may reach 260096 of
  // the 262144 bytes, and one byte more queues the block.
  return m_used + m_pieceSize <= m_filling.size() || Queue();
}

bool BlockWriter::Queue() {
  std::vector<char> next;
  {
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_failed || m_onTheirWay < kQueuedBlocks; });
    if (m_failed) return false;
    // Cut to the bytes really read, because both threads take the vector's size as the length of
    // the data.
    m_filling.resize(m_used);
    m_toHash.push_back(std::move(m_filling));
    ++m_onTheirWay;
    if (!m_spare.empty()) {
      next = std::move(m_spare.back());
      m_spare.pop_back();
    }
  }
  m_queued.notify_one();
  next.resize(kBlockSize);
  m_filling = std::move(next);
  m_used = 0;
  return true;
}

bool BlockWriter::Finish() {
  if (m_used > 0 && !Queue()) return false;
  bool written = false;
  {
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_failed || m_onTheirWay == 0; });
    written = !m_failed;
  }
  Stop();
  return written;
}

void BlockWriter::Stop() {
  if (!m_hasher.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_queued.notify_one();
  m_hashed.notify_one();
  m_hasher.join();
  m_writer.join();
}

void BlockWriter::Hash() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_queued.wait(lock, [this] { return m_stopping || m_failed || !m_toHash.empty(); });
    if (m_stopping || m_failed) return;
    std::vector<char> block = std::move(m_toHash.front());
    m_toHash.pop_front();
    lock.unlock();
    m_digest.Update(block.data(), block.size());
    lock.lock();
    m_toWrite.push_back(std::move(block));
    m_hashed.notify_one();
  }
}

void BlockWriter::Write() {
  std::unique_lock lock(m_mutex);
  while (!m_failed) {
    m_hashed.wait(lock, [this] { return m_stopping || !m_toWrite.empty(); });
    if (m_stopping) return;
    std::vector<char> block = std::move(m_toWrite.front());
    m_toWrite.pop_front();
    lock.unlock();
    const bool written = WriteAll(m_fd, block.data(), block.size());
    lock.lock();
    // Lowered under the same lock that sets m_failed, so Finish cannot see zero blocks left and
    // miss that the last write failed.
    --m_onTheirWay;
    m_failed = !written;
    m_spare.push_back(std::move(block));
    m_written.notify_one();
    if (m_failed) m_queued.notify_one();
  }
}

}  // namespace drayko::updater
