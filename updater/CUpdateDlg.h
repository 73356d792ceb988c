// The updater's wizard dialog (template 102): the list with the program and its version, the
// progress bar, the status text and the wizard and cancel buttons. The check and the update
// themselves run in drayko::updater::Updater; this class is its window.
#pragma once

#include "ProgramSignature.h"
#include "UpdateInput.h"
#include "Updater.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

// The folders the dialog works in and how it handles the client's processes and program
// signatures. Installed() is the running installation: its own folder, the per-user cache
// folder, the real processes and the running updater's own signature.
struct UpdateEnvironment {
  drayko::updater::UpdatePlaces places;
  std::unique_ptr<drayko::updater::ClientControl> clients;
  std::unique_ptr<drayko::updater::ProgramVerifier> verifier;
  drayko::updater::StepHook swapHook;

  static UpdateEnvironment Installed();
};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct MainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};

class CUpdateDlg final : public drayko::updater::UpdateUi {
 public:
  static constexpr int IDOK = 1;
  static constexpr int IDCANCEL = 2;

  CUpdateDlg(GtkWindow* parent, drayko::updater::UpdateTarget target,
             UpdateEnvironment environment = UpdateEnvironment::Installed());
  ~CUpdateDlg() override;
  CUpdateDlg(const CUpdateDlg&) = delete;
  CUpdateDlg& operator=(const CUpdateDlg&) = delete;

  // Creates the window and runs OnInitDialog; the check runs before the window is shown. Then
  // shows it and waits until it ends, unless the check already ended it. IDOK or IDCANCEL.
  int DoModal();

  // DoModal in two steps, for a caller that drives the dialog itself: Create returns false
  // when the dialog ended while it was prepared (nothing newer); Show makes it visible.
  bool Create();
  void Show();
  bool Ended() const { return m_ended; }
  int Result() const { return m_result; }

  GtkWindow* Window() const { return GTK_WINDOW(m_window.get()); }
  GtkButton* WizardButton() const { return GTK_BUTTON(m_wizardButton); }
  GtkButton* CancelButton() const { return GTK_BUTTON(m_cancelButton); }
  GtkLabel* StatusLabel() const { return GTK_LABEL(m_statusLabel); }
  std::string StatusText() const;
  std::string ListItemText() const;
  double ProgressFraction() const;

 private:
  bool OnInitDialog();
  void OnOK();
  void OnCancel();
  void EndDialog(int result);
  void DestroyWindow();
  void CreateControls();
  void UpdateData();

  // drayko::updater::UpdateUi
  void SetStatus(const std::string& text) override;
  void SetProgress(int percent) override;
  void SetListItem(const std::string& text) override;
  void SetWizardStep(drayko::updater::WizardStep step) override;
  void SetBusy(bool busy) override;
  bool ConfirmOkCancel(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool DispatchPendingEvents(int limit) override;

  GtkWindow* m_parent;
  UpdateEnvironment m_environment;
  drayko::updater::Updater m_updater;
  std::string m_status;
  std::unique_ptr<GdkPixbuf, GObjectUnref> m_hIcon;
  std::unique_ptr<GtkCssProvider, GObjectUnref> m_style;
  std::unique_ptr<GtkWidget, WidgetDestroy> m_window;
  // Widgets inside the window, owned by it.
  GtkListStore* m_listItems = nullptr;
  GtkWidget* m_progress = nullptr;
  int m_progressPercent = 0;
  GtkWidget* m_statusLabel = nullptr;
  GtkWidget* m_wizardButton = nullptr;
  GtkWidget* m_cancelButton = nullptr;
  std::unique_ptr<GMainLoop, MainLoopUnref> m_loop;
  bool m_acting = false;
  bool m_ended = false;
  int m_result = IDCANCEL;
};
