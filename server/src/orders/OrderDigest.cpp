/*
 * Reduces an order request to a fixed-length string that can be stored and compared. OrderDigest
 * adds the fields to an Encoder in a set order, and the collected text is hashed with OpenSSL.
 * Adding, dropping or reordering a field changes the digests, so requests would no longer match
 * those stored with earlier orders.
 */
#include "orders/OrderDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace server::orders {

namespace {

class Encoder {
 public:
  // The length is in bytes: "ab" then "c" gives "2:ab1:c", while "a" then "bc" gives "1:a2:bc".
  Encoder& Add(std::string_view text) {
    m_text += std::to_string(text.size());
    m_text += ':';
    m_text += text;
    return *this;
  }
  Encoder& Add(std::int64_t number) { return Add(std::to_string(number)); }
  // An absent number becomes "1:-", which no number can produce: 0 gives "1:0" and -1 gives
  // "2:-1".
  Encoder& Add(const std::optional<std::int64_t>& number) { return number ? Add(*number) : Add("-"); }
  Encoder& Add(const std::optional<int>& number) {
    return number ? Add(static_cast<std::int64_t>(*number)) : Add("-");
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x1f becomes "1f", and the 32 bytes make 64 characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace

std::string OrderDigest(const OrderRequest& order) {
  Encoder encoder;
  encoder.Add(order.portAreaId).Add(order.terminalId).Add(order.expectedPackingDate).Add(order.customsType);
  encoder.Add(order.isWeight).Add(order.consignRemark).Add(order.so).Add(order.estimateGrossWeight);
  encoder.Add(order.cyReservation).Add(order.cyOpenDay).Add(order.siTime).Add(order.cyClosingTime);
  encoder.Add(order.shippingTail).Add(order.doubleContainer);
  // The price the page showed counts as content, so a resend with a new price is a different
  // request.
  for (std::size_t i = 0; i < order.counts.size(); ++i) {
    encoder.Add(static_cast<std::int64_t>(order.counts[i])).Add(order.pagePrices[i]);
  }
  // The address count goes in ahead of the addresses themselves.
  encoder.Add(static_cast<std::int64_t>(order.payType)).Add(static_cast<std::int64_t>(order.addresses.size()));
  for (const auto& address : order.addresses) {
    encoder.Add(address.keepAsUsual ? 1 : 0).Add(address.cofaId).Add(address.uaid).Add(address.factoryName);
    encoder.Add(address.contactPerson).Add(address.contactMobile).Add(address.contactTelephone);
    encoder.Add(address.provinceId).Add(address.cityId).Add(address.districtId).Add(address.locationId);
    encoder.Add(address.factoryAddress);
  }
  return Sha256Hex(encoder.Text());
}

}  // namespace server::orders
