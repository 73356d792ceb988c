/*
 * Checks operator-supplied texts in the order given and words the refusal for the first bad one,
 * skipping options that were not given.
 */
#include "base/StoredText.h"

#include "http/Text.h"

namespace server::base {

std::optional<std::string> StoredTextProblem(const NamedTexts& texts) {
  for (const auto& [name, value] : texts) {
    if (value && !http::IsPlainText(*value)) {
      return name + " must be UTF-8 text without control characters (such as tab or escape) or bidirectional "
                    "controls";
    }
  }
  return std::nullopt;
}

}  // namespace server::base
