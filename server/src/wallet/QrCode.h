#pragma once

#include <string>
#include <string_view>

namespace server::wallet {

// The text as a QR code (error correction M) drawn in SVG: one square per dark module on a white
// ground with the standard four-module quiet zone, scaled to size × size pixels. Throws
// std::runtime_error when the text does not fit a QR code.
std::string QrCodeSvg(std::string_view text, int size);

}  // namespace server::wallet
