// The updater's message boxes: modal GTK message dialogs titled with the application's name.
#pragma once

#include <gtk/gtk.h>
#include <string>

namespace drayko::updater {

enum class BoxIcon { None, Error };

// `owner` may be null (start-up errors come before the dialog exists).
void ShowBox(GtkWindow* owner, const std::string& text, BoxIcon icon);

// OK and Cancel, OK being the default; true for OK.
bool AskOkCancel(GtkWindow* owner, const std::string& text);

}  // namespace drayko::updater
