/*
 * Builds modal GTK dialogs and blocks in gtk_dialog_run until the user answers. NewBox makes the
 * part both boxes share, with OK as the default button, and AskOkCancel adds Cancel before running
 * it. The Box pointer destroys the dialog on return, because gtk_dialog_run leaves it alive.
 */
#include "MessageBox.h"

#include <memory>

namespace drayko::platform {
namespace {

constexpr const char* kOk = "确定";
constexpr const char* kCancel = "取消";

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using Box = std::unique_ptr<GtkWidget, WidgetDestroy>;

GtkMessageType TypeOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation: return GTK_MESSAGE_WARNING;
    case MessageIcon::Error: return GTK_MESSAGE_ERROR;
    case MessageIcon::None: break;
  }
  // None ends up here, as would a value outside the enum; GTK_MESSAGE_OTHER shows no icon.
  return GTK_MESSAGE_OTHER;
}

Box NewBox(GtkWindow* owner, const std::string& caption, const std::string& text, MessageIcon icon) {
  // The text is passed through "%s" so that a percent sign in it is not read as a format.
  Box box(gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, TypeOf(icon), GTK_BUTTONS_NONE, "%s",
                                 text.c_str()));
  gtk_window_set_title(GTK_WINDOW(box.get()), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(box.get()), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box.get()), TRUE);
  gtk_dialog_add_button(GTK_DIALOG(box.get()), kOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box.get()), GTK_RESPONSE_OK);
  return box;
}

}  // namespace

void ShowMessageBox(GtkWindow* owner, const std::string& caption, const std::string& text,
                    MessageIcon icon) {
  Box box = NewBox(owner, caption, text, icon);
  gtk_dialog_run(GTK_DIALOG(box.get()));
}

bool AskOkCancel(GtkWindow* owner, const std::string& caption, const std::string& text) {
  Box box = NewBox(owner, caption, text, MessageIcon::None);
  gtk_dialog_add_button(GTK_DIALOG(box.get()), kCancel, GTK_RESPONSE_CANCEL);
  // Closing the window without a button gives a different response, so it counts as Cancel.
  return gtk_dialog_run(GTK_DIALOG(box.get())) == GTK_RESPONSE_OK;
}

}  // namespace drayko::platform
