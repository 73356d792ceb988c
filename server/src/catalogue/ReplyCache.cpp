#include "catalogue/ReplyCache.h"

namespace server::catalogue {

std::int64_t ReplyCache::DataVersion() {
  const auto lock = m_db.Lock();
  auto statement = m_db.Prepare("PRAGMA data_version");
  return statement.Step() ? statement.Int(0) : -1;
}

nlohmann::json ReplyCache::Get(const std::string& key, const std::function<nlohmann::json()>& make) {
  const auto mark = m_db.Watch().Now();
  {
    const std::lock_guard lock(m_mutex);
    if (mark && mark == m_mark) {
      const auto found = m_replies.find(key);
      if (found != m_replies.end()) {
        return found->second;
      }
    }
  }
  const auto version = DataVersion();
  {
    const std::lock_guard lock(m_mutex);
    if (version != m_version) {
      m_replies.clear();
      m_version = version;
    }
    // Taken before the version was asked, so a commit after the question moves it again.
    m_mark = mark;
    const auto found = m_replies.find(key);
    if (found != m_replies.end()) {
      return found->second;
    }
  }
  auto reply = make();
  const std::lock_guard lock(m_mutex);
  // A reply read after the version moved again is not kept under the older version's name.
  if (m_version == version && m_replies.size() < kMaxReplies) {
    m_replies.emplace(key, reply);
  }
  return reply;
}

}  // namespace server::catalogue
