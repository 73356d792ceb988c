#pragma once

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server::orders {

// A refused order; the text is shown to the user as the reply's message.
class OrderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The container types in the order the page counts and prices them.
inline constexpr std::array<std::string_view, 4> kContainerTypes = {"20GP", "40GP", "40HQ", "45HQ"};

// One address record of multFactory as the page sent it. Ids are whole numbers or absent.
struct AddressRecord {
  bool keepAsUsual = false;
  std::optional<std::int64_t> cofaId;
  std::optional<std::int64_t> uaid;
  std::string factoryName;
  std::string contactPerson;
  std::string contactMobile;
  std::string contactTelephone;
  std::optional<std::int64_t> provinceId;
  std::optional<std::int64_t> cityId;
  std::optional<std::int64_t> districtId;
  std::optional<std::int64_t> locationId;
  std::string factoryAddress;
};

// The order request after its syntax has been checked; what it names is checked against the
// store when the order is placed.
struct OrderRequest {
  std::string formId;
  std::string portAreaId;
  std::int64_t terminalId = 0;
  std::string expectedPackingDate;
  std::string customsType;
  std::string isWeight;
  std::string consignRemark;
  std::string so;
  std::string estimateGrossWeight;
  std::string cyReservation;
  std::string cyOpenDay;
  std::string siTime;
  std::string cyClosingTime;
  std::string shippingTail;
  std::string doubleContainer;
  // Per container type of kContainerTypes: the count and the unit price the page showed.
  std::array<int, 4> counts{};
  std::array<std::optional<int>, 4> pagePrices{};
  int payType = 0;
  std::vector<AddressRecord> addresses;
};

// The parameters of the request by name; "" for an absent one.
using ParamReader = std::function<std::string(std::string_view)>;

// Reads and checks the order request; throws OrderError with a message for the user.
OrderRequest ParseOrderRequest(const ParamReader& param);

// multFactory: records joined by "@@", each a list of name=value pairs each ending in "~~".
std::vector<AddressRecord> ParseAddressRecords(std::string_view text);

// The page's whole-number reading of a price: the leading digits; nullopt when there are none.
std::optional<int> LeadingWholeNumber(std::string_view text);

}  // namespace server::orders
