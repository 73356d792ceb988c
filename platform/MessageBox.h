// Modal message boxes with a single OK button.
#pragma once

#include <gtk/gtk.h>
#include <string>

namespace drayko::platform {

enum class MessageIcon { None, Exclamation };

// Shows the box and returns when the user has closed it. `owner` may be null (no owner window).
void ShowMessageBox(GtkWindow* owner, const std::string& caption, const std::string& text,
                    MessageIcon icon = MessageIcon::None);

}  // namespace drayko::platform
