/*
 * Reads the tag text of a rating and stores the rating of a finished order. ParseTags turns the
 * text into the numbers an Evaluation carries, and SaveEvaluation joins them back into the same
 * comma form for the table. Scores and remark are checked before the lock is taken; the checks
 * that depend on stored data run under the lock, in the transaction of the insert.
 */
#include "orderlife/Evaluation.h"

#include "http/Text.h"
#include "orderlife/OrderDetail.h"
#include "orders/OrderRecord.h"
#include "orders/OrderStatus.h"

#include <algorithm>
#include <charconv>

namespace server::orderlife {

namespace {

using orders::OrderError;

}  // namespace

std::vector<int> ParseTags(const std::string& text) {
  std::vector<int> tags;
  if (text.empty()) {
    return tags;
  }
  std::size_t start = 0;
  while (true) {
    // A missing comma gives npos, cut here to the text's size, which marks the last tag: "2,5"
    // yields end 1, then end 3.
    const auto end = std::min(text.find(',', start), text.size());
    int tag = 0;
    const auto [stop, error] = std::from_chars(text.data() + start, text.data() + end, tag);
    // Requiring stop to reach end refuses "2x", and the empty piece after the comma in "2," fails
    // in from_chars.
    if (error != std::errc() || stop != text.data() + end || tag < 1 || tag > kEvaluationTags ||
        std::find(tags.begin(), tags.end(), tag) != tags.end()) {
      throw OrderError("评价标签不正确");
    }
    tags.push_back(tag);
    if (end == text.size()) {
      return tags;
    }
    start = end + 1;
  }
}

void SaveEvaluation(store::Database& db, std::int64_t organisationId, const std::string& orderNo,
                    const Evaluation& evaluation, std::int64_t now) {
  for (const int score : evaluation.scores) {
    if (score < 1 || score > 5) {
      throw OrderError("请评分");
    }
  }
  if (http::CharacterCount(evaluation.remark) > kMaxEvaluationRemark) {
    throw OrderError("评价长度不能超过 500");
  }
  std::string tags;
  for (const int tag : evaluation.tags) {
    tags += (tags.empty() ? "" : ",") + std::to_string(tag);
  }
  const auto lock = db.Lock();
  store::Transaction transaction(db);
  const auto order = FindCompanyOrder(db, organisationId, orderNo);
  if (!order) {
    throw OrderError("订单不存在");
  }
  if (order->status != orders::kFinished) {
    throw OrderError("订单完成后才能评价");
  }
  // Asked under the same lock as the insert, so two callers cannot both find no rating and both
  // write one.
  auto done = db.Prepare("SELECT 1 FROM order_evaluations WHERE order_id = ?1");
  done.BindAll(order->id);
  if (done.Step()) {
    throw OrderError("该订单已评价");
  }
  const auto& s = evaluation.scores;
  // The driver evaluated is the one the order names, whatever the page sent.
  db.Prepare(
        "INSERT INTO order_evaluations(order_id, driver_quality, driver_attitude, driver_intime, service_quality, "
        "service_attitude, service_perfect, tags, remark, driver_name, driver_phone, created_at) "
        "SELECT id, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, driver_name, driver_phone, ?10 FROM orders WHERE id = ?1")
      .BindAll(order->id, s[0], s[1], s[2], s[3], s[4], s[5], tags, evaluation.remark, now)
      .Run();
  transaction.Commit();
}

}  // namespace server::orderlife
