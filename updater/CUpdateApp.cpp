/*
 * Brings up GTK and libcurl, settles any half-done update, judges the start-up input and then
 * shows the dialog. The order matters: the recovery has to come before PrepareStartUp, and the
 * dialog is built only from a target whose outcome was Run. The other outcomes show an error box
 * and end the run.
 */
#include "CUpdateApp.h"

#include "CUpdateDlg.h"
#include "InstallSwap.h"
#include "MessageBox.h"
#include "Paths.h"
#include "Texts.h"
#include "UpdateInput.h"
#include "VersionFile.h"

#include <curl/curl.h>
#include <gtk/gtk.h>

namespace texts = drayko::updater::texts;
using drayko::platform::MessageIcon;
using drayko::updater::StartUp;

bool CUpdateApp::InitInstance() {
  // The updater reads no command line, GTK's options included.
  gtk_init(nullptr, nullptr);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    drayko::platform::ShowMessageBox(nullptr, std::string(texts::kAppName),
                                     std::string(texts::kSocketsFailed));
    return false;
  }
  // Declared only after curl_global_init has succeeded, so the failure path above skips the
  // cleanup and every later return performs it. The dialog is declared after this guard and is
  // therefore destroyed before libcurl is shut down.
  struct CurlCleanup {
    ~CurlCleanup() { curl_global_cleanup(); }
  } curlCleanup;

  // An update cut short (a crash, a power loss) is finished or undone before the installed
  // version is read.
  drayko::updater::RecoverInterruptedUpdate(
      drayko::platform::ExecutableDir(),
      drayko::platform::UserCacheDir() / drayko::updater::kVersionFileName);
  const StartUp startUp = drayko::updater::PrepareStartUp(DRAYKO_UPDATE_URL, drayko::platform::ExecutableDir());
  switch (startUp.outcome) {
    case StartUp::Outcome::Usage:
      drayko::platform::ShowMessageBox(nullptr, std::string(texts::kAppName),
                                       drayko::updater::UsageText(DRAYKO_UPDATE_URL),
                                       MessageIcon::Error);
      return false;
    case StartUp::Outcome::NotHttp:
      drayko::platform::ShowMessageBox(nullptr, std::string(texts::kAppName),
                                       std::string(texts::kUrlNotHttp), MessageIcon::Error);
      return false;
    case StartUp::Outcome::Run:
      break;
  }
  CUpdateDlg dialog(nullptr, startUp.target);
  dialog.DoModal();
  return false;
}
