/*
 * Limits the statement exports running at once by keeping the companies in one process-wide set,
 * guarded by a mutex.
 */
#include "orderlife/ExportSlot.h"

#include <mutex>
#include <set>

namespace server::orderlife {

namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

// The companies whose export runs now.
std::set<std::int64_t>& Running() {
  static std::set<std::int64_t> running;
  return running;
}

}  // namespace

ExportSlot::ExportSlot(std::int64_t companyId) : m_companyId(companyId) {
  const std::lock_guard lock(Mutex());
  // The limit is tested first, so a full set is left unchanged; insert reports false for a company
  // already present.
  m_taken = Running().size() < kMaxExportsAtOnce && Running().insert(companyId).second;
}

ExportSlot::~ExportSlot() {
  // A refused slot must not erase the entry of the export still running.
  if (m_taken) {
    const std::lock_guard lock(Mutex());
    Running().erase(m_companyId);
  }
}

}  // namespace server::orderlife
