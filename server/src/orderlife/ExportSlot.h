#pragma once

#include <cstddef>
#include <cstdint>

namespace server::orderlife {

// A statement's workbook is built whole in memory, so one company builds one at a time and the
// server at most this many.
constexpr std::size_t kMaxExportsAtOnce = 2;

// A company's place among the statement exports running now, held while the object lives.
// Taken() is false when the company has one running already or the server has its most.
class ExportSlot {
 public:
  explicit ExportSlot(std::int64_t companyId);
  ~ExportSlot();
  ExportSlot(const ExportSlot&) = delete;
  ExportSlot& operator=(const ExportSlot&) = delete;
  bool Taken() const { return m_taken; }

 private:
  std::int64_t m_companyId;
  bool m_taken = false;
};

}  // namespace server::orderlife
