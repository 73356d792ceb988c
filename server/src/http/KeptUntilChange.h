#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace server::http {

// Values worked out from one owner's list, kept in memory by a text key until that owner's
// change serial moves. Bounded by the sum of the values' weights: when that would pass the
// bound, everything kept is let go and kept afresh.
template <typename Value>
class KeptUntilChange {
 public:
  explicit KeptUntilChange(std::size_t maxWeight) : m_maxWeight(maxWeight) {}

  std::shared_ptr<const Value> Find(const std::string& key, std::int64_t serial) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.serial != serial) {
      return nullptr;
    }
    return found->second.value;
  }

  // What is kept by the key whatever serial it was kept for, with that serial (no value, serial
  // 0, when nothing is), let go of: a value to be brought up to date from the changes since its
  // serial and kept again.
  std::pair<std::int64_t, std::shared_ptr<const Value>> Take(const std::string& key) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
      return {0, nullptr};
    }
    std::pair<std::int64_t, std::shared_ptr<const Value>> taken{found->second.serial, std::move(found->second.value)};
    m_weight -= found->second.weight;
    m_values.erase(found);
    return taken;
  }

  void Keep(const std::string& key, std::int64_t serial, std::shared_ptr<const Value> value, std::size_t weight) {
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_values.find(key); found != m_values.end()) {
      m_weight -= found->second.weight;
      m_values.erase(found);
    }
    if (m_weight + weight > m_maxWeight) {
      m_values.clear();
      m_weight = 0;
    }
    if (weight <= m_maxWeight) {
      m_values.emplace(key, Kept{serial, std::move(value), weight});
      m_weight += weight;
    }
  }

 private:
  struct Kept {
    std::int64_t serial;
    std::shared_ptr<const Value> value;
    std::size_t weight;
  };

  const std::size_t m_maxWeight;
  std::mutex m_mutex;
  std::size_t m_weight = 0;
  std::unordered_map<std::string, Kept> m_values;
};

}  // namespace server::http
