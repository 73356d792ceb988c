/*
 * Builds each box in NewBox without buttons, so the callers can add their own labelled ones, then
 * runs it in a nested GTK loop until it is answered. The box is destroyed when its owning pointer
 * leaves scope, after the response has been read.
 */
#include "MessageBoxes.h"

#include "Texts.h"

#include <memory>

namespace drayko::updater {
namespace {

constexpr const char* kOk = "确定";
constexpr const char* kCancel = "取消";

struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

std::unique_ptr<GtkWidget, WidgetDestroy> NewBox(GtkWindow* owner, const std::string& text,
                                                 GtkMessageType type) {
  // The text goes in as an argument of "%s", so a percent sign in it, as in "50%", is shown and
  // not read as a format.
  std::unique_ptr<GtkWidget, WidgetDestroy> box(gtk_message_dialog_new(
      owner, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str()));
  const std::string title(texts::kAppName);
  gtk_window_set_title(GTK_WINDOW(box.get()), title.c_str());
  return box;
}

}  // namespace

void ShowBox(GtkWindow* owner, const std::string& text, BoxIcon icon) {
  auto box = NewBox(owner, text, icon == BoxIcon::Error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER);
  gtk_dialog_add_button(GTK_DIALOG(box.get()), kOk, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box.get()), GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(box.get()));
}

bool AskOkCancel(GtkWindow* owner, const std::string& text) {
  auto box = NewBox(owner, text, GTK_MESSAGE_OTHER);
  gtk_dialog_add_buttons(GTK_DIALOG(box.get()), kOk, GTK_RESPONSE_OK, kCancel,
                         GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box.get()), GTK_RESPONSE_OK);
  // Closing the box or pressing Escape gives another response than OK and so counts as a refusal.
  return gtk_dialog_run(GTK_DIALOG(box.get())) == GTK_RESPONSE_OK;
}

}  // namespace drayko::updater
