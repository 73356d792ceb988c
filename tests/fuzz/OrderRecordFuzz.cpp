// The order request reader on any set of parameters. Input: one "name=value" per line; a name
// given twice keeps its first value, as the JSONP layer does.
#include "FuzzCheck.h"
#include "orders/OrderRecord.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

using server::orders::AddressRecord;
using server::orders::OrderRequest;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The two
// bytes C3 A9 count as one: C3 & C0 is C0, A9 & C0 is 80. The limits below are thus in characters,
// not bytes.
std::size_t Chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Tests the form "2024-01-31 08:05:00" and no more: month, day and hour are not held to the
// calendar, so any digits in their places pass.
bool IsDateTime(std::string_view text) {
  if (text.size() != 19) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Dashes at 4 and 7, the space at 10, colons at 13 and 16, and digits at the other fourteen
    // places.
    const bool ok = i == 4 || i == 7 ? c == '-' : i == 10 ? c == ' ' : i == 13 || i == 16 ? c == ':' : c >= '0' && c <= '9';
    if (!ok) return false;
  }
  return true;
}

// Holds for an address however it was read: CheckOrder calls it for the addresses of an accepted
// order, and the entry point for records parsed on their own.
void CheckAddress(const AddressRecord& address) {
  fuzz::Require(Chars(address.factoryName) <= 50, "factory name within 50 characters");
  fuzz::Require(Chars(address.contactPerson) <= 20, "contact person within 20 characters");
  fuzz::Require(Chars(address.contactMobile) <= 100, "contact mobile within 100 characters");
  fuzz::Require(Chars(address.contactTelephone) <= 50, "contact telephone within 50 characters");
  fuzz::Require(Chars(address.factoryAddress) <= 200, "factory address within 200 characters");
  // Empty text and text of blanks alone both give npos here, so neither counts as a number.
  fuzz::Require(address.contactMobile.find_first_not_of(" \t\r\n") != std::string::npos, "a contact number is given");
  for (const auto& id : {address.cofaId, address.uaid, address.provinceId, address.cityId, address.districtId,
                         address.locationId}) {
    // An id may be absent; one that is present may be 0.
    fuzz::Require(!id || *id >= 0, "ids are whole numbers");
  }
}

// Digits as a number prints them: "007" is "7", "000" is "0".
std::string WithoutLeadingZeros(const std::string& digits) {
  // npos means empty or all zeros. Empty stays empty, so a missing terminalId cannot pass for a
  // terminal 0 in CheckOrder.
  const auto first = digits.find_first_not_of('0');
  return first == std::string::npos ? (digits.empty() ? digits : "0") : digits.substr(first);
}

// Takes the parsed order and the parameters it came from. The first checks hold the order to its
// limits, the later ones compare its fields with what was sent, so a value that is in range but
// altered is caught too.
void CheckOrder(const OrderRequest& order, const std::map<std::string, std::string>& params) {
  // A missing parameter reads as empty text, the same as one sent empty.
  const auto param = [&params](const std::string& name) {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
  };
  fuzz::Require(param("orderType") == "1", "only orders of type 1 are accepted");
  fuzz::Require(!order.formId.empty() && order.formId.size() <= 64, "form id of 1 to 64 characters");
  fuzz::Require(order.formId.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-_") ==
                    std::string::npos,
                "form id of letters, digits, '.', '-' and '_'");
  fuzz::Require(!order.portAreaId.empty() && Chars(order.portAreaId) <= 32, "port area of 1 to 32 characters");
  fuzz::Require(order.terminalId >= 0, "terminal id is a whole number");
  fuzz::Require(IsDateTime(order.expectedPackingDate), "packing date is a date and time");
  for (const auto* time : {&order.cyOpenDay, &order.siTime, &order.cyClosingTime}) {
    fuzz::Require(time->empty() || IsDateTime(*time), "optional times are dates and times");
  }
  // These three must be given, while the three codes in the next loop may be empty; shippingTail
  // and doubleContainer are then tied to the 20GP count further down.
  for (const auto* code : {&order.customsType, &order.isWeight, &order.estimateGrossWeight}) {
    fuzz::Require(!code->empty() && Chars(*code) <= 32, "required codes of 1 to 32 characters");
  }
  for (const auto* code : {&order.cyReservation, &order.shippingTail, &order.doubleContainer}) {
    fuzz::Require(Chars(*code) <= 32, "optional codes within 32 characters");
  }
  fuzz::Require(Chars(order.consignRemark) <= 200, "remark within 200 characters");
  fuzz::Require(Chars(order.so) <= 20, "booking number within 20 characters");
  fuzz::Require(std::all_of(order.counts.begin(), order.counts.end(), [](int n) { return n >= 0 && n <= 9999; }),
                "counts from 0 to 9999");
  fuzz::Require(std::any_of(order.counts.begin(), order.counts.end(), [](int n) { return n > 0; }),
                "at least one container");
  // counts[0] is gp20Count, by the order of countNames below. With 20GP containers shippingTail
  // must be filled and doubleContainer is free; without them both must be empty.
  fuzz::Require(order.counts[0] > 0 ? !order.shippingTail.empty()
                                    : order.shippingTail.empty() && order.doubleContainer.empty(),
                "placing and pairing only with 20GP containers, placing required with them");
  for (const auto& price : order.pagePrices) {
    fuzz::Require(!price || *price >= 0, "page prices are whole numbers");
  }
  fuzz::Require(order.payType == 0 || order.payType == 2, "pay type 0 or 2");
  // What was accepted is what was sent: the texts as given, the numbers as their digits read.
  const std::pair<const std::string*, const char*> texts[] = {
      {&order.formId, "formid"},
      {&order.portAreaId, "fromTerminalCityid"},
      {&order.expectedPackingDate, "expectedPackingDate"},
      {&order.customsType, "customsType"},
      {&order.isWeight, "isWeight"},
      {&order.consignRemark, "consignRemark"},
      {&order.so, "so"},
      {&order.estimateGrossWeight, "estimateGrossWeight"},
      {&order.cyReservation, "cyReservation"},
      {&order.cyOpenDay, "cyOpenDay"},
      {&order.siTime, "siTime"},
      {&order.cyClosingTime, "cyClosingTime"},
      {&order.shippingTail, "shippingTail"},
      {&order.doubleContainer, "doubleContainer"},
  };
  // An optional field left out is empty on both sides, so it passes without a case of its own.
  for (const auto& [field, name] : texts) {
    fuzz::Require(*field == param(name), "a text field is the parameter as sent");
  }
  // Compared as text, so no parse here can overflow: "007" sent must give 7, and a sign, a blank
  // or an empty value in the parameter fails.
  fuzz::Require(std::to_string(order.terminalId) == WithoutLeadingZeros(param("terminalId")),
                "the terminal id is the number sent");
  const char* countNames[] = {"gp20Count", "gp40Count", "hq40Count", "hq45Count"};
  // counts and countNames share their index, so both must keep the same order and length.
  for (std::size_t i = 0; i < order.counts.size(); ++i) {
    const auto sent = param(countNames[i]);
    // Empty is tested first because stoll throws on it. An exception from stoll is no OrderError
    // and would leave the fuzz target uncaught.
    fuzz::Require(sent.empty() ? order.counts[i] == 0 : std::stoll(sent) == order.counts[i], "a count is the number sent");
  }
  // Compared as exact text, so "02" or a missing payType must have been refused by the reader.
  fuzz::Require(std::to_string(order.payType) == param("payType"), "the pay type is the one sent");
  fuzz::Require(!order.addresses.empty() && order.addresses.size() <= 2, "one or two addresses");
  for (const auto& address : order.addresses) CheckAddress(address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> params;
  // Cuts one line per pass. A line without "=" is dropped, and the first "=" splits, so "so=A=1"
  // gives so the value "A=1". emplace leaves an existing name alone, which keeps the first value.
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    const auto equals = line.find('=');
    if (equals != std::string_view::npos) {
      params.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    // Without a newline this was the last line and rest becomes empty; otherwise it shrinks by at
    // least the newline, so the loop ends.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // The reader asks for its parameters by name through this function; CheckOrder has its own
  // lookup with the same rule for missing names.
  const auto param = [&params](std::string_view name) {
    const auto found = params.find(std::string(name));
    return found == params.end() ? std::string() : found->second;
  };
  try {
    CheckOrder(server::orders::ParseOrderRequest(param), params);
  } catch (const server::orders::OrderError&) {
    // A refusal with a message for the user is an answer; any other exception is a finding.
  }
  // The address list is read again on its own, in a separate try, so its records are checked even
  // when the order was refused over some other field.
  try {
    for (const auto& address : server::orders::ParseAddressRecords(param("multFactory"))) CheckAddress(address);
  } catch (const server::orders::OrderError&) {
  }
  return 0;
}
