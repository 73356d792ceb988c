#pragma once

#include "store/CommitWatch.h"
#include "store/Database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server::catalogue {

// Catalogue replies that are the same for every user, kept in memory. The catalogue tables are
// changed only by the operator, with commands and tools that run in processes of their own; SQLite
// moves the data version whenever another connection commits, and a moved version empties the
// cache, so the next reply is read from the store again. The data version is asked only after a
// commit of any connection (the server's own included) has moved the commit watch's mark.
class ReplyCache {
 public:
  // Enough for every catalogue list and parent id; keys past it are answered without keeping them.
  static constexpr std::size_t kMaxReplies = 4096;

  explicit ReplyCache(store::Database& db) : m_db(db) {}

  // The kept reply of the key, or the one make() reads from the store, kept.
  nlohmann::json Get(const std::string& key, const std::function<nlohmann::json()>& make);

 private:
  std::int64_t DataVersion();

  store::Database& m_db;
  std::mutex m_mutex;
  std::int64_t m_version = -1;
  // The watch's mark taken before the data version was last asked.
  std::optional<store::CommitWatch::Mark> m_mark;
  std::unordered_map<std::string, nlohmann::json> m_replies;
};

}  // namespace server::catalogue
