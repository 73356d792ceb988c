#pragma once

#include <string>
#include <string_view>

// The client's password encryption, written again from its wire format so that the server's
// decryption is checked against an independent encoder: percent-encode, reverse, cut into
// blocks of blockBytes, little-endian numbers, block^e mod n, 4 hex digits per 16-bit digit.
std::string PageEncrypt(std::string_view modulusHex, std::string_view exponentHex, std::string_view password);

// Raw bytes as one block (no encoding, no reversal): for building malformed block texts.
std::string EncryptRawBlock(std::string_view modulusHex, std::string_view exponentHex, std::string_view littleEndian);

// The client's percent-encoding of a URI component (UTF-8, A-Z a-z 0-9 - _ . ! ~ * ' ( ) kept).
std::string EncodeUriComponent(std::string_view text);
