// Modal message boxes in the manner of the system's: a caption, a text, an icon and OK (and
// Cancel) buttons with their Chinese labels, OK being the default.
#pragma once

#include <gtk/gtk.h>
#include <string>

namespace drayko::platform {

enum class MessageIcon { None, Exclamation, Error };

// Shows the box and returns when the user has closed it. `owner` may be null (no owner window).
void ShowMessageBox(GtkWindow* owner, const std::string& caption, const std::string& text,
                    MessageIcon icon = MessageIcon::None);

// OK and Cancel; true for OK.
bool AskOkCancel(GtkWindow* owner, const std::string& caption, const std::string& text);

}  // namespace drayko::platform
