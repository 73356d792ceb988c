// The page's one call into the host, window.external.testfun(value, command): remembers the
// login name and the auto-login choice in the settings file and hands them back by calling a
// function of the page, and hands the window the page's requests for outside views.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace drayko::bridge {

// `text` as a single-quoted script string literal: backslashes, single quotes and line breaks
// are escaped so that the page receives exactly `text`.
std::string ScriptStringLiteral(std::string_view text);

// "function('text');"
std::string BuildPageCall(std::string_view function, std::string_view text);

// The command whose value, an outside view's frame, address and place as JSON, is for the window.
inline constexpr const char* kOutsideFrameCommand = "setOutsideFrame";

using RunPageScript = std::function<void(const std::string& script)>;
using SendToWindow = std::function<void(std::string_view value)>;

// Carries out one command; unknown commands (compared case-sensitively) do nothing. The page
// function is called through `runScript` before this returns; the window's commands go to
// `sendToWindow`.
void TestFun(std::string_view value, std::string_view command, const RunPageScript& runScript,
             const SendToWindow& sendToWindow);

}  // namespace drayko::bridge
