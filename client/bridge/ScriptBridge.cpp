#include "ScriptBridge.h"

#include "SettingsFile.h"

namespace drayko::bridge {

std::string ScriptStringLiteral(std::string_view text) {
  std::string literal = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': literal += "\\\\"; break;
      case '\'': literal += "\\'"; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      default:
        // U+2028 and U+2029 end a line inside older script engines' string literals.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          literal += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          literal += c;
        }
    }
  }
  return literal + "'";
}

// Only `text` is escaped; `function` goes in as it is, so pass a fixed name. ("f", "it's") gives
// f('it\'s');
std::string BuildPageCall(std::string_view function, std::string_view text) {
  return std::string(function) + "(" + ScriptStringLiteral(text) + ");";
}

void TestFun(std::string_view value, std::string_view command, const RunPageScript& runScript,
             const SendToWindow& sendToWindow) {
  using namespace settings;
  if (command == "setLoginId") {
    Write(kUserSection, kNameKey, value);
  } else if (command == "setZjhautologin") {
    Write(kUserSection, kAutoLoginKey, value);
  } else if (command == "getLoginId") {
    runScript(BuildPageCall("getLoginId", Read(kUserSection, kNameKey, "")));
  } else if (command == "getZjhautologin") {
    runScript(BuildPageCall("getZjhautologin", Read(kUserSection, kAutoLoginKey, "")));
  } else if (command == "setCurrentTopLi") {
    runScript(BuildPageCall("setCurrentTopLi", value));
  } else if (command == kOutsideFrameCommand) {
    sendToWindow(value);
  }
}

}  // namespace drayko::bridge
