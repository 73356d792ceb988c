// The tray icon's menu, the same whichever tray shows it.
#pragma once

namespace drayko::client {

enum class TrayCommand {
  Show,  // "显示", and a left click on the icon
  Quit,  // "退出"
};

struct TrayMenuItem {
  TrayCommand command;
  const char* label;
};

inline constexpr TrayMenuItem kTrayMenu[] = {{TrayCommand::Show, "显示"}, {TrayCommand::Quit, "退出"}};

// The icon's tip text.
inline constexpr const char* kTrayTip = "驰港拖车助手";

}  // namespace drayko::client
