/*
 * Encodes a text with libqrencode and writes the dark modules as one SVG path, using module units
 * that the viewBox scales to the requested pixels.
 */
#include "wallet/QrCode.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace server::wallet {

namespace {

struct QrCodeDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

constexpr int kQuietZone = 4;

}  // namespace

std::string QrCodeSvg(std::string_view text, int size) {
  // The encoder needs a terminated C string, which a string_view does not guarantee.
  const std::string data(text);
  // Version 0 lets the library pick the smallest symbol that fits.
  const std::unique_ptr<QRcode, QrCodeDeleter> code(QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M));
  if (!code) {
    throw std::runtime_error("the text does not fit a QR code");
  }
  const int width = code->width;
  // A 21-module symbol spans 29 units with both margins.
  const int span = width + 2 * kQuietZone;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size) + "\" height=\"" +
                    std::to_string(size) + "\" viewBox=\"0 0 " + std::to_string(span) + " " + std::to_string(span) +
                    "\" shape-rendering=\"crispEdges\"><rect width=\"" + std::to_string(span) + "\" height=\"" +
                    std::to_string(span) + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      // The lowest bit of a module marks it dark; the others say what kind of module it is.
      if (code->data[y * width + x] & 1) {
        // Each dark module is a closed unit square; the one at 0,0 becomes "M4 4h1v1h-1z".
        svg += "M" + std::to_string(x + kQuietZone) + " " + std::to_string(y + kQuietZone) + "h1v1h-1z";
      }
    }
  }
  return svg + "\"/></svg>";
}

}  // namespace server::wallet
