#include "MessageBox.h"

namespace drayko::platform {

void ShowMessageBox(GtkWindow* owner, const std::string& caption, const std::string& text,
                    MessageIcon icon) {
  GtkWidget* dialog = gtk_message_dialog_new(
      owner, GTK_DIALOG_MODAL,
      icon == MessageIcon::Exclamation ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER, GTK_BUTTONS_OK,
      "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace drayko::platform
