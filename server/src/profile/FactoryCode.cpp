#include "profile/FactoryCode.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace server::profile {

namespace {

// Building the transliterator loads ICU's rule data, which takes a while: it is built once. ICU
// does not promise that one instance may be used by several threads at once, hence the lock.
class Transliteration {
 public:
  Transliteration() {
    UErrorCode status = U_ZERO_ERROR;
    m_transliterator.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII; Lower", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !m_transliterator) {
      throw std::runtime_error(std::string("ICU transliterator unavailable: ") + u_errorName(status));
    }
  }

  std::string Latin(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    {
      const std::lock_guard lock(m_mutex);
      m_transliterator->transliterate(unicode);
    }
    std::string out;
    unicode.toUTF8String(out);
    return out;
  }

 private:
  std::unique_ptr<icu::Transliterator> m_transliterator;
  std::mutex m_mutex;
};

}  // namespace

std::string FactoryCode(std::string_view shortName) {
  static Transliteration transliteration;
  std::string code;
  for (const char c : transliteration.Latin(shortName)) {
    if (code.size() == kFactoryCodeLength) {
      break;
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      code += c;
    }
  }
  return code;
}

}  // namespace server::profile
