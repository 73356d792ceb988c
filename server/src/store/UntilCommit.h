#pragma once

#include "store/CommitWatch.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace server::store {

// Values read from the store, kept until the next commit of any connection, this process' own
// included. A kept value is answered only while the commit watch's mark is the one taken before
// the value was read, so it is what the store itself would answer.
template <typename Key, typename Value>
class UntilCommit {
 public:
  static constexpr std::size_t kMaxValues = 4096;

  struct Lookup {
    std::optional<Value> value;
    // Taken before a miss is read from the store; handed back to Keep().
    std::optional<CommitWatch::Mark> mark;
  };

  explicit UntilCommit(const CommitWatch& watch) : m_watch(watch) {}

  Lookup Find(const Key& key) {
    Lookup lookup{std::nullopt, m_watch.Now()};
    const std::lock_guard lock(m_mutex);
    if (!lookup.mark || lookup.mark != m_mark) {
      m_values.clear();
      m_mark = lookup.mark;
      return lookup;
    }
    const auto found = m_values.find(key);
    if (found != m_values.end()) {
      lookup.value = found->second;
    }
    return lookup;
  }

  // Keeps a value read from the store after the lookup's mark was taken, unless a commit has
  // been seen since.
  void Keep(const Key& key, const Lookup& lookup, Value value) {
    const std::lock_guard lock(m_mutex);
    if (lookup.mark && lookup.mark == m_mark && m_values.size() < kMaxValues) {
      m_values.insert_or_assign(key, std::move(value));
    }
  }

 private:
  const CommitWatch& m_watch;
  std::mutex m_mutex;
  std::optional<CommitWatch::Mark> m_mark;
  std::unordered_map<Key, Value> m_values;
};

}  // namespace server::store
