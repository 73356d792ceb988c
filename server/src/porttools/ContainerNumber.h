#pragma once

#include <string>
#include <string_view>

namespace server::porttools {

// The number as people type it: blanks around it dropped, letters upper-cased.
std::string NormalisedContainerNumber(std::string_view text);

// Four letters, six serial digits and the check digit of ISO 6346 that fits them.
bool IsContainerNumber(std::string_view number);

}  // namespace server::porttools
