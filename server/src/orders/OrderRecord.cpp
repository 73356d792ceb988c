/*
 * Turns the raw parameters of an order form into an OrderRequest, or throws OrderError at the
 * first one that fails. ParseOrderRequest walks the fields in a fixed order, which decides the
 * message a user sees when several are wrong. Small helpers read one kind of value each: codes,
 * dates, counts and ids. The address text is split into records and each record into pairs.
 * Nothing here touches the database, so an accepted code or id is well formed but may still not
 * exist.
 */
#include "orders/OrderRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

namespace server::orders {

namespace {

constexpr int kMaxCount = 9999;
constexpr std::size_t kMaxAddresses = 2;

// Characters, not bytes: the page limits its fields by characters.
std::size_t CharCount(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "订舱a", 7 bytes long,
  // counts as 3.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void CheckLength(std::string_view text, std::size_t limit, const char* title) {
  if (CharCount(text) > limit) {
    throw OrderError(std::string(title) + "过长");
  }
}

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tells three cases apart: empty text is an absent id, digits are an id (0 included), and anything
// else throws with the field's title.
std::optional<std::int64_t> OptionalId(std::string_view text, const char* title) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // from_chars alone would take "-5" and would stop quietly at the "x" of "12x". AllDigits refuses
  // both, and the error code catches a number too large for 64 bits.
  if (!AllDigits(text) || error != std::errc() || end != text.data() + text.size()) {
    throw OrderError(std::string(title) + "格式不正确");
  }
  return id;
}

// "YYYY-MM-DD HH:MM:SS" with plausible fields.
bool IsDateTime(std::string_view text) {
  // The length is tested first, so the fixed positions read here and below lie inside the text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return false;
  }
  // Reads one field and tests it against its own range, without a calendar. For "2025-03-07
  // 08:30:00", number(5, 2, 1, 12) reads "03" as 3 and accepts it.
  const auto number = [&text](std::size_t at, std::size_t length, int low, int high) {
    const auto part = text.substr(at, length);
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return AllDigits(part) && error == std::errc() && end == part.data() + part.size() && value >= low && value <= high;
  };
  return number(0, 4, 2000, 2999) && number(5, 2, 1, 12) && number(8, 2, 1, 31) && number(11, 2, 0, 23) &&
         number(14, 2, 0, 59) && number(17, 2, 0, 59);
}

std::string DateTimeParam(const ParamReader& param, std::string_view name, const char* title, bool required) {
  auto value = param(name);
  if (value.empty() && !required) {
    return value;
  }
  if (value.empty()) {
    throw OrderError(std::string(title) + " 不为空");
  }
  if (!IsDateTime(value)) {
    throw OrderError(std::string(title) + "格式不正确");
  }
  return value;
}

// Checks only presence and length; whether the code is in its catalogue is settled in PlaceOrder.
std::string CodeParam(const ParamReader& param, std::string_view name, const char* title, bool required) {
  auto value = param(name);
  if (value.empty() && required) {
    throw OrderError(std::string(title) + " 不为空");
  }
  CheckLength(value, 32, title);
  return value;
}

// An absent count means none of that type, the same as "0"; the highest accepted is 9999.
int CountParam(const ParamReader& param, std::string_view name) {
  const auto text = param(name);
  if (text.empty()) {
    return 0;
  }
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (!AllDigits(text) || error != std::errc() || end != text.data() + text.size() || count > kMaxCount) {
    throw OrderError("货箱数量不正确");
  }
  return count;
}

// Always returns at least one part: "a~~b" gives "a" and "b", "a~~" gives "a" and "", and empty
// text gives one empty part. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) {
      parts.push_back(text);
      return parts;
    }
    parts.push_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
}

AddressRecord ParseAddressRecord(std::string_view text) {
  // The place names are accepted but not stored: the record has no fields for them, and PlaceOrder
  // takes names from the database by id.
  static const std::set<std::string_view> kNames = {
      "address_usage", "cofaId",     "uaid",     "factoryName",  "contactPerson", "contactMobile",
      "contactTelephone", "provinceId", "cityId",   "districtId",   "locationId",    "provinceName",
      "cityName",      "districtName", "locationName", "factoryAddress"};
  // Each pair ends in "~~", so the last one is cut off before splitting; otherwise Split would add
  // an empty part that fails as a pair without "=". A record of just "~~" is refused for that same
  // reason.
  if (text.size() < 2 || text.substr(text.size() - 2) != "~~") {
    throw OrderError("地址格式不正确");
  }
  text.remove_suffix(2);
  std::set<std::string_view> seen;
  AddressRecord record;
  for (const auto pair : Split(text, "~~")) {
    const auto equals = pair.find('=');
    const auto name = pair.substr(0, equals);
    // Unknown names and repeated names are refused, so a later pair cannot overwrite an earlier
    // one. The first "=" divides the pair, which lets a value contain more of them.
    if (equals == std::string_view::npos || kNames.count(name) == 0 || !seen.insert(name).second) {
      throw OrderError("地址格式不正确");
    }
    const auto value = pair.substr(equals + 1);
    if (name == "address_usage") {
      if (value != "" && value != "0" && value != "1") {
        throw OrderError("地址格式不正确");
      }
      record.keepAsUsual = value == "1";
    } else if (name == "cofaId") {
      record.cofaId = OptionalId(value, "地址");
    } else if (name == "uaid") {
      record.uaid = OptionalId(value, "地址");
    } else if (name == "factoryName") {
      record.factoryName = value;
    } else if (name == "contactPerson") {
      record.contactPerson = value;
    } else if (name == "contactMobile") {
      record.contactMobile = value;
    } else if (name == "contactTelephone") {
      record.contactTelephone = value;
    } else if (name == "provinceId") {
      record.provinceId = OptionalId(value, "省份");
    } else if (name == "cityId") {
      record.cityId = OptionalId(value, "城市");
    } else if (name == "districtId") {
      record.districtId = OptionalId(value, "区县");
    } else if (name == "locationId") {
      record.locationId = OptionalId(value, "乡镇");
    } else if (name == "factoryAddress") {
      record.factoryAddress = value;
    }
  }
  CheckLength(record.factoryName, 50, "工厂简称");
  CheckLength(record.contactPerson, 20, "联系人");
  CheckLength(record.contactMobile, 100, "联系电话");
  CheckLength(record.contactTelephone, 50, "联系电话");
  CheckLength(record.factoryAddress, 200, "详细地址");
  // A missing contactMobile leaves the string empty, which counts as blank, so this field is
  // required in effect. Text containing 手机 (mobile) or 座机 (landline) is refused with the same
  // message.
  if (IsBlank(record.contactMobile) || record.contactMobile.find("手机") != std::string::npos ||
      record.contactMobile.find("座机") != std::string::npos) {
    throw OrderError("请输入手机或者座机");
  }
  return record;
}

}  // namespace

// "1200元" and "1200.5" both give 1200. "-5" gives nullopt because counting stops at the sign, and
// so does a number too large for int.
std::optional<int> LeadingWholeNumber(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
  if (digits == 0 || error != std::errc()) {
    return std::nullopt;
  }
  return value;
}

std::vector<AddressRecord> ParseAddressRecords(std::string_view text) {
  if (text.empty()) {
    throw OrderError("请填写装/卸地址");
  }
  const auto parts = Split(text, "@@");
  // A trailing "@@" counts as one more part, which is empty and is then refused as a record.
  if (parts.size() > kMaxAddresses) {
    throw OrderError("最多两个装/卸地址");
  }
  std::vector<AddressRecord> records;
  for (const auto part : parts) {
    records.push_back(ParseAddressRecord(part));
  }
  return records;
}

OrderRequest ParseOrderRequest(const ParamReader& param) {
  if (param("orderType") != "1") {
    throw OrderError("订单类型不正确");
  }
  OrderRequest order;
  order.formId = param("formid");
  // The same rule as IsFormId in the documents code, so an id accepted for uploads is accepted
  // here too.
  if (order.formId.empty() || order.formId.size() > 64 ||
      !std::all_of(order.formId.begin(), order.formId.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
               c == '_';
      })) {
    throw OrderError("表单编号不正确");
  }
  order.portAreaId = CodeParam(param, "fromTerminalCityid", "起运港口", true);
  const auto terminal = OptionalId(param("terminalId"), "起运码头");
  // OptionalId lets an empty value through, so the required terminal needs its own test.
  if (!terminal) {
    throw OrderError("起运码头 不为空");
  }
  order.terminalId = *terminal;
  order.expectedPackingDate = DateTimeParam(param, "expectedPackingDate", "预计装箱时间", true);
  order.customsType = CodeParam(param, "customsType", "报关方式", true);
  order.isWeight = CodeParam(param, "isWeight", "是否过磅", true);
  order.consignRemark = param("consignRemark");
  CheckLength(order.consignRemark, 200, "运输备注");
  order.so = param("so");
  CheckLength(order.so, 20, "订舱号码");
  order.estimateGrossWeight = CodeParam(param, "estimateGrossWeight", "货重", true);
  order.cyReservation = CodeParam(param, "cyReservation", "堆场预约", false);
  order.cyOpenDay = DateTimeParam(param, "cyOpenDay", "开仓时间", false);
  order.siTime = DateTimeParam(param, "siTime", "补料时间", false);
  order.cyClosingTime = DateTimeParam(param, "cyClosingTime", "截关时间", false);

  static constexpr std::string_view kCountNames[] = {"gp20Count", "gp40Count", "hq40Count", "hq45Count"};
  static constexpr std::string_view kPriceNames[] = {"gp20Price", "gp40Price", "hq40Price", "hq45Price"};
  for (std::size_t i = 0; i < kContainerTypes.size(); ++i) {
    order.counts[i] = CountParam(param, kCountNames[i]);
    // A missing or unreadable price is not refused here; PlaceOrder compares it with the quote,
    // and only for types with a count above zero.
    order.pagePrices[i] = LeadingWholeNumber(param(kPriceNames[i]));
  }
  if (std::all_of(order.counts.begin(), order.counts.end(), [](int count) { return count == 0; })) {
    throw OrderError("货箱数量不为0");
  }
  // counts[0] is the 20GP count. The placement is required once a 20GP is ordered, while the
  // double-container choice stays optional.
  order.shippingTail = CodeParam(param, "shippingTail", "摆放位置", order.counts[0] > 0);
  order.doubleContainer = CodeParam(param, "doubleContainer", "是否双拼", false);
  // The reverse rule: with gp20Count 0 and hq40Count 1, a filled shippingTail or doubleContainer
  // is refused.
  if (order.counts[0] == 0 && (!order.shippingTail.empty() || !order.doubleContainer.empty())) {
    throw OrderError("没有20GP时不能选择摆放位置或双拼");
  }

  const auto payType = param("payType");
  if (payType != "0" && payType != "2") {
    throw OrderError("结算方式不正确");
  }
  order.payType = payType == "0" ? 0 : 2;
  order.addresses = ParseAddressRecords(param("multFactory"));
  return order;
}

}  // namespace server::orders
