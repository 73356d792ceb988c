#pragma once

#include <string>
#include <string_view>

namespace server::profile {

// The longest factory code an address keeps, in characters.
inline constexpr std::size_t kFactoryCodeLength = 20;

// The factory code proposed for a short name: its pinyin as ICU's Han-to-Latin transliteration
// spells it, reduced to lower-case ASCII letters and digits and cut to kFactoryCodeLength ("深圳
// 一厂" → "shenzhenyichang"). Throws std::runtime_error when ICU cannot build the transliterator.
std::string FactoryCode(std::string_view shortName);

}  // namespace server::profile
