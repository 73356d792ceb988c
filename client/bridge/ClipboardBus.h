// The private connection between the page's web process and the window over which
// window.clipboardData reaches the desktop clipboard: peer-to-peer D-Bus on a socket in a folder
// of the user's own, whose address the window hands the extension when the web process starts.
// Every call is answered by the window, so a script's getData waits for the desktop clipboard
// as it is at that moment.
#pragma once

namespace drayko::bridge {

inline constexpr const char* kClipboardObjectPath = "/drayko/Clipboard";
inline constexpr const char* kClipboardInterface = "drayko.Clipboard";
inline constexpr const char* kClipboardGetText = "GetText";  // () -> (s)
inline constexpr const char* kClipboardSetText = "SetText";  // (s) -> ()
inline constexpr const char* kClipboardClear = "Clear";      // () -> ()

inline constexpr const char* kClipboardIntrospection = R"XML(
<node>
  <interface name="drayko.Clipboard">
    <method name="GetText"><arg type="s" name="text" direction="out"/></method>
    <method name="SetText"><arg type="s" name="text" direction="in"/></method>
    <method name="Clear"/>
  </interface>
</node>
)XML";

// Long enough for a slow clipboard owner, short enough that a window that no longer answers
// leaves the page a moment later, with an empty clipboard.
inline constexpr int kClipboardCallTimeoutMs = 5000;

}  // namespace drayko::bridge
