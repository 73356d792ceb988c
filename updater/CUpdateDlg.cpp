/*
 * Builds the updater's window by hand in GTK and connects it to the updater that does the work.
 * Button presses go through OnOK to the updater's current step, and the updater reports back
 * through the setters, which change the widgets. Everything runs on the GTK thread, so a long
 * action keeps the window alive by calling DispatchPendingEvents, whose result tells it whether
 * the dialog has been ended. Create must come before Show, and DoModal runs the whole sequence.
 * The setters check for missing widgets, so they may be called before the window exists or after
 * it is gone.
 */
#include "CUpdateDlg.h"

#include "MessageBox.h"
#include "Paths.h"
#include "Texts.h"

#include <cairo.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

using drayko::updater::WizardStep;
namespace texts = drayko::updater::texts;

namespace {

struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Template 102, in dialog units.
struct ControlRect {
  int x, y, width, height;
};
// In dialog units, like the rectangles below. Each rectangle has to end inside this size, or the
// layout clips it: the progress bar ends at 3 + 170 = 173 of 174, the buttons at 110 + 14 = 124 of
// 129.
constexpr int kDialogWidth = 174;
constexpr int kDialogHeight = 129;
constexpr ControlRect kListRect{1, 1, 170, 75};
constexpr ControlRect kProgressRect{3, 79, 170, 12};
constexpr ControlRect kStatusRect{3, 93, 170, 8};
constexpr ControlRect kLineRect{4, 104, 169, 1};
constexpr ControlRect kWizardRect{66, 110, 50, 14};
constexpr ControlRect kCancelRect{120, 110, 50, 14};

// Dialog units follow the dialog's font: a horizontal unit is a quarter of its average
// character width, a vertical unit an eighth of its height.
struct DialogUnits {
  // These values stay in use when the font cannot be measured.
  int baseX = 6;
  int baseY = 12;
  // Adding half the divisor rounds to the nearest pixel. With the default bases a button of 50 by
  // 14 units becomes (300 + 2) / 4 = 75 by (168 + 4) / 8 = 21 pixels.
  int X(int units) const { return (units * baseX + 2) / 4; }
  int Y(int units) const { return (units * baseY + 4) / 8; }
};

DialogUnits MeasureDialogUnits(GtkWidget* widget) {
  std::unique_ptr<PangoLayout, GObjectUnref> layout(gtk_widget_create_pango_layout(
      widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  DialogUnits units;
  // The sample has 52 letters, so width / 26 is twice the average width, and adding 1 before
  // halving rounds it. A width of 338 gives 13, then 14 / 2 = 7. An empty measurement keeps the
  // defaults, since a base of 0 would collapse every control.
  if (width > 0 && height > 0) units = {(width / 26 + 1) / 2, height};
  return units;
}

// The dialog's font is 宋体 9 pt; fontconfig falls back to the CJK face the system has.
std::string DialogStyle(int progressHeight) {
  return ".drayko-update, .drayko-update * { font-family: \"SimSun\", \"宋体\", \"NSimSun\", "
         "\"WenQuanYi Micro Hei\", sans-serif; font-size: 9pt; }\n"
         ".drayko-update button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
         ".drayko-update progressbar { border: 1px solid #a0a0a0; }\n"
         ".drayko-update progressbar trough, .drayko-update progressbar progress { min-height: " +
         std::to_string(progressHeight) + "px; border-radius: 0; }\n";
}

// Icon 128: a download arrow on a blue tile.
GdkPixbuf* CreateUpdateIcon() {
  constexpr int kSize = 32;
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize));
  // Declared after the surface it draws on, so it is released first.
  std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 0.16, 0.45, 0.80);
  cairo_rectangle(cr.get(), 2, 2, kSize - 4, kSize - 4);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_rectangle(cr.get(), 13, 6, 6, 11);
  cairo_fill(cr.get());
  cairo_move_to(cr.get(), 8, 16);
  cairo_line_to(cr.get(), 24, 16);
  cairo_line_to(cr.get(), 16, 24);
  cairo_close_path(cr.get());
  cairo_fill(cr.get());
  cairo_rectangle(cr.get(), 8, 26, 16, 2);
  cairo_fill(cr.get());
  // The pixbuf gets its own copy of the pixels, so the surface may go when this returns. The
  // caller owns the pixbuf.
  return gdk_pixbuf_get_from_surface(surface.get(), 0, 0, kSize, kSize);
}

// "下一步(&N)" → "下一步(_N)": GTK marks mnemonics with an underscore.
std::string Mnemonic(std::string_view text) {
  std::string label;
  for (char c : text) {
    // A literal underscore is doubled, or GTK would take it for a mnemonic mark and underline the
    // next letter.
    if (c == '_') label += "__";
    else if (c == '&') label += '_';
    else label += c;
  }
  return label;
}

std::string_view WizardText(WizardStep step) {
  switch (step) {
    case WizardStep::Next: return texts::kNextButton;
    case WizardStep::Update: return texts::kUpdateButton;
    case WizardStep::Finish: return texts::kFinishButton;
  }
  // Reached only by a value outside the enumerators; the switch has no default, so the compiler
  // can warn when a step is added.
  return texts::kNextButton;
}

}  // namespace

UpdateEnvironment UpdateEnvironment::Installed() {
  UpdateEnvironment environment;
  environment.places = {drayko::platform::ExecutableDir(), drayko::platform::UserCacheDir()};
  environment.clients = std::make_unique<drayko::updater::SystemClientControl>();
  // The running updater's own signature names the publisher every program file must carry.
  environment.verifier = std::make_unique<drayko::updater::SignatureVerifier>("/proc/self/exe");
  // Test-only: the updater stops itself (SIGSTOP) once the named step of the swap is taken, so a
  // test can kill it there.
  if (const char* pause = std::getenv("DRAYKO_TEST_SWAP_PAUSE"); pause != nullptr && *pause != '\0') {
    // The step's name is copied into the hook, which therefore does not depend on the
    // environment's storage later. Without the variable the hook keeps its initial value.
    environment.swapHook = [step = std::string(pause)](const std::string& taken) {
      if (taken == step) raise(SIGSTOP);
    };
  }
  return environment;
}

// The updater is built from members of m_environment, not from the moved-from parameter, so the
// class must declare m_environment before m_updater. No window is made here; the first status text
// waits in m_status until CreateControls shows it.
CUpdateDlg::CUpdateDlg(GtkWindow* parent, drayko::updater::UpdateTarget target,
                       UpdateEnvironment environment)
    : m_parent(parent),
      m_environment(std::move(environment)),
      m_updater(std::move(target), m_environment.places, *this, *m_environment.clients,
                *m_environment.verifier, &std::chrono::steady_clock::now, m_environment.swapHook),
      m_status(texts::kClickNext),
      m_hIcon(CreateUpdateIcon()) {}

// After DoModal the window is already gone and this call finds only null pointers. It matters for
// a dialog that was opened with Create and Show alone.
CUpdateDlg::~CUpdateDlg() { DestroyWindow(); }

void CUpdateDlg::CreateControls() {
  m_window.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = Window();
  const std::string caption(texts::kCaption);
  gtk_window_set_title(window, caption.c_str());
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  if (m_parent != nullptr) gtk_window_set_transient_for(window, m_parent);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  // The units are measured in the dialog's font; the progress bar's height depends on them.
  m_style.reset(gtk_css_provider_new());
  gtk_css_provider_load_from_data(m_style.get(), DialogStyle(0).c_str(), -1, nullptr);
  // The provider applies to the whole screen, not just this window. That is why every selector
  // starts with the class added below, and why DestroyWindow has to remove the provider again.
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(m_window.get()),
                                            GTK_STYLE_PROVIDER(m_style.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(gtk_widget_get_style_context(m_window.get()), "drayko-update");
  const DialogUnits units = MeasureDialogUnits(m_window.get());
  // Replaces the first sheet. The bar's one-pixel border above and below is taken off its height:
  // with a vertical base of 12, 12 units are 18 pixels, which leaves 16 for the trough.
  gtk_css_provider_load_from_data(m_style.get(),
                                  DialogStyle(units.Y(kProgressRect.height) - 2).c_str(), -1,
                                  nullptr);

  // A layout clips what does not fit, as a dialog's controls are clipped by their rectangles.
  GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
  gtk_widget_set_size_request(layout, units.X(kDialogWidth), units.Y(kDialogHeight));
  gtk_container_add(GTK_CONTAINER(window), layout);
  const auto place = [&](GtkWidget* widget, ControlRect rect) {
    gtk_widget_set_size_request(widget, units.X(rect.width), units.Y(rect.height));
    gtk_layout_put(GTK_LAYOUT(layout), widget, units.X(rect.x), units.Y(rect.y));
  };

  m_listItems = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_listItems));
  g_object_unref(m_listItems);  // the view holds the model
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
  gtk_tree_view_append_column(
      GTK_TREE_VIEW(list),
      gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 0,
                                               nullptr));
  GtkWidget* listFrame = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(listFrame), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(listFrame), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(listFrame), list);
  place(listFrame, kListRect);

  m_progress = gtk_progress_bar_new();
  // Matches the new bar's empty state. A value left from an earlier window would make SetProgress
  // skip an update that the new bar needs.
  m_progressPercent = 0;
  place(m_progress, kProgressRect);

  m_statusLabel = gtk_label_new(nullptr);
  // The label is as large as its rectangle, and GTK would otherwise centre the text in it.
  gtk_label_set_xalign(GTK_LABEL(m_statusLabel), 0);
  gtk_label_set_yalign(GTK_LABEL(m_statusLabel), 0);
  place(m_statusLabel, kStatusRect);

  place(gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), kLineRect);

  m_wizardButton = gtk_button_new_with_mnemonic(Mnemonic(texts::kNextButton).c_str());
  place(m_wizardButton, kWizardRect);
  // GTK accepts a widget as the window's default only once it can be one, so this comes before
  // gtk_window_set_default.
  gtk_widget_set_can_default(m_wizardButton, TRUE);
  gtk_window_set_default(window, m_wizardButton);
  m_cancelButton = gtk_button_new_with_mnemonic(Mnemonic(texts::kCancelButton).c_str());
  place(m_cancelButton, kCancelRect);

  g_signal_connect_swapped(m_wizardButton, "clicked",
                           G_CALLBACK(+[](CUpdateDlg* self) { self->OnOK(); }), this);
  g_signal_connect_swapped(m_cancelButton, "clicked",
                           G_CALLBACK(+[](CUpdateDlg* self) { self->OnCancel(); }), this);
  g_signal_connect(window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, CUpdateDlg* self) -> gboolean {
                     self->OnCancel();
                     // TRUE keeps GTK from destroying the window itself. An action may still be
                     // running on its widgets; DestroyWindow removes them later.
                     return TRUE;
                   }),
                   this);
  // Escape cancels; Enter presses the focused button, or the default button when the focus is
  // elsewhere (the list).
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, CUpdateDlg* self) -> gboolean {
                     if (event->keyval == GDK_KEY_Escape) {
                       self->OnCancel();
                       return TRUE;
                     }
                     // FALSE passes the key on to the focused button, so Enter on Cancel cancels
                     // instead of pressing the default button.
                     if (GTK_IS_BUTTON(gtk_window_get_focus(GTK_WINDOW(widget)))) return FALSE;
                     if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
                       // With the wizard button disabled, Enter does nothing but is still
                       // consumed.
                       if (gtk_widget_is_sensitive(self->m_wizardButton)) {
                         gtk_button_clicked(self->WizardButton());
                       }
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   this);
  UpdateData();
}

// Runs while the window is still hidden. When the installed version is current, the dialog ends
// here without having been shown; Create learns that from m_ended, not from the return value,
// which is true either way.
bool CUpdateDlg::OnInitDialog() {
  gtk_window_set_icon(Window(), m_hIcon.get());
  m_updater.Prepare();
  if (m_updater.CheckForUpdate() == drayko::updater::Updater::CheckResult::Current) {
    gtk_widget_set_sensitive(m_wizardButton, FALSE);
    EndDialog(IDCANCEL);
  }
  return true;
}

// False means the first check already ended the dialog and its window is destroyed; m_result then
// holds the outcome.
bool CUpdateDlg::Create() {
  CreateControls();
  OnInitDialog();
  if (m_ended) {
    DestroyWindow();
    return false;
  }
  return true;
}

void CUpdateDlg::Show() {
  // Set before the window appears, since GTK would otherwise give the focus to the first control
  // that takes it, the list.
  gtk_window_set_focus(Window(), m_wizardButton);
  gtk_widget_show_all(m_window.get());
}

int CUpdateDlg::DoModal() {
  if (!Create()) return m_result;
  Show();
  // A quit only reaches a loop that exists. Entering one after the dialog has ended would leave
  // nothing to stop it.
  if (!m_ended) {
    m_loop.reset(g_main_loop_new(nullptr, FALSE));
    g_main_loop_run(m_loop.get());
  }
  DestroyWindow();
  return m_result;
}

void CUpdateDlg::OnOK() {
  // Presses that arrive while an action runs (its events are dispatched between pieces) are
  // dropped; the action is never entered twice.
  if (m_acting || m_ended) return;
  m_acting = true;
  switch (m_updater.Step()) {
    case WizardStep::Next:
      // The same ending as in OnInitDialog. On other results the dialog stays open, and the next
      // press acts on whatever step the updater is then at.
      if (m_updater.CheckForUpdate() == drayko::updater::Updater::CheckResult::Current) {
        gtk_widget_set_sensitive(m_wizardButton, FALSE);
        EndDialog(IDCANCEL);
      }
      break;
    case WizardStep::Update:
      m_updater.RunUpdate();
      break;
    case WizardStep::Finish:
      EndDialog(IDOK);
      break;
  }
  m_acting = false;
}

// Cancel ends the dialog at any time. During a download the update stops at the next piece,
// its temporary file is removed and nothing is recorded.
void CUpdateDlg::OnCancel() { EndDialog(IDCANCEL); }

// The first result stands: a Cancel after Finish changes nothing. This only sets the flag and asks
// the loop to quit, so under DoModal the window lives on until the running handler has returned to
// the loop.
void CUpdateDlg::EndDialog(int result) {
  if (m_ended) return;
  m_result = result;
  m_ended = true;
  if (m_loop) g_main_loop_quit(m_loop.get());
}

void CUpdateDlg::DestroyWindow() {
  // The screen is read from the window, so the provider has to be removed before the window is
  // reset.
  if (m_window && m_style) {
    gtk_style_context_remove_provider_for_screen(gtk_widget_get_screen(m_window.get()),
                                                 GTK_STYLE_PROVIDER(m_style.get()));
  }
  m_window.reset();
  // These pointers are borrowed from the window's widget tree and dangle once it is destroyed.
  // Null makes the setters and getters skip them.
  m_statusLabel = m_progress = m_wizardButton = m_cancelButton = nullptr;
  m_listItems = nullptr;
}

void CUpdateDlg::UpdateData() {
  // Without a label the text is not lost: it stays in m_status, and CreateControls calls this
  // again at its end.
  if (m_statusLabel != nullptr) gtk_label_set_text(GTK_LABEL(m_statusLabel), m_status.c_str());
}

std::string CUpdateDlg::StatusText() const { return m_status; }

std::string CUpdateDlg::ListItemText() const {
  GtkTreeIter iter;
  if (m_listItems == nullptr || !gtk_tree_model_get_iter_first(GTK_TREE_MODEL(m_listItems), &iter)) {
    return {};
  }
  gchar* text = nullptr;
  // For a string column GTK hands out a copy, which has to be freed here.
  gtk_tree_model_get(GTK_TREE_MODEL(m_listItems), &iter, 0, &text, -1);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

double CUpdateDlg::ProgressFraction() const {
  return m_progress != nullptr ? gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(m_progress)) : 0;
}

void CUpdateDlg::SetStatus(const std::string& text) {
  m_status = text;
  UpdateData();
}

// Set after every 2048-byte piece; the bar is redrawn only when its value changes.
void CUpdateDlg::SetProgress(int percent) {
  if (m_progress != nullptr && percent != m_progressPercent) {
    m_progressPercent = percent;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progress), percent / 100.0);
  }
}

void CUpdateDlg::SetListItem(const std::string& text) {
  if (m_listItems == nullptr) return;
  // Clearing first keeps the list at one row, the one ListItemText reads.
  gtk_list_store_clear(m_listItems);
  gtk_list_store_insert_with_values(m_listItems, nullptr, -1, 0, text.c_str(), -1);
}

void CUpdateDlg::SetWizardStep(WizardStep step) {
  if (m_wizardButton != nullptr) {
    // The button was created with a mnemonic and goes on reading underscores that way, so each new
    // label needs the same conversion.
    gtk_button_set_label(WizardButton(), Mnemonic(WizardText(step)).c_str());
  }
}

void CUpdateDlg::SetBusy(bool busy) {
  // The GDK window exists only once the widget is realized, so calls made during OnInitDialog,
  // before Show, have no effect.
  GdkWindow* window = m_window ? gtk_widget_get_window(m_window.get()) : nullptr;
  if (window == nullptr) return;
  std::unique_ptr<GdkCursor, GObjectUnref> cursor(
      busy ? gdk_cursor_new_from_name(gdk_window_get_display(window), "wait") : nullptr);
  // A null cursor restores the inherited one. GDK keeps its own reference, so ours may be dropped
  // on return.
  gdk_window_set_cursor(window, cursor.get());
}

bool CUpdateDlg::ConfirmOkCancel(const std::string& text) {
  return drayko::platform::AskOkCancel(Window(), std::string(texts::kAppName), text);
}

void CUpdateDlg::ShowMessage(const std::string& text) {
  drayko::platform::ShowMessageBox(Window(), std::string(texts::kAppName), text);
}

void CUpdateDlg::ShowError(const std::string& text) {
  drayko::platform::ShowMessageBox(Window(), std::string(texts::kAppName), text,
                                   drayko::platform::MessageIcon::Error);
}

bool CUpdateDlg::DispatchPendingEvents(int limit) {
  // The limit keeps a steady stream of events from holding up the running action, and FALSE
  // returns at once instead of waiting for an event. A handler run here may call OnOK, which
  // m_acting turns away, or OnCancel, which makes the result below false and so tells the action
  // to stop.
  for (int i = 0; i < limit && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  return !m_ended;
}
