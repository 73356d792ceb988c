#pragma once

#include "store/Database.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace server::orderlife {

inline constexpr std::size_t kMaxEvaluationRemark = 500;
inline constexpr int kEvaluationTags = 16;

// The six scores in the order driverQuality, driverAttitude, driverIntime, serviceQuality,
// serviceAttitude, servicePerfect.
struct Evaluation {
  std::array<int, 6> scores{};
  std::vector<int> tags;
  std::string remark;
};

// Reads vo.s1 ("2,5" or ""): distinct tag numbers 1 to kEvaluationTags. Throws
// orders::OrderError for anything else.
std::vector<int> ParseTags(const std::string& text);

// Keeps the evaluation of a finished order of the company, once. Throws orders::OrderError with a
// message for the user: "订单不存在" for an unknown order and another company's alike, an order
// not finished, one evaluated already, a score outside 1 to 5, a remark over 500 characters.
void SaveEvaluation(store::Database& db, std::int64_t organisationId, const std::string& orderNo,
                    const Evaluation& evaluation, std::int64_t now);

}  // namespace server::orderlife
