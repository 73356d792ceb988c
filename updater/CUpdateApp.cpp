#include "CUpdateApp.h"

#include "CUpdateDlg.h"
#include "MessageBoxes.h"
#include "Texts.h"
#include "UpdateInput.h"

#include <curl/curl.h>
#include <gtk/gtk.h>

namespace texts = drayko::updater::texts;
using drayko::updater::BoxIcon;
using drayko::updater::StartUp;

bool CUpdateApp::InitInstance() {
  // The updater reads no command line, GTK's options included.
  gtk_init(nullptr, nullptr);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    drayko::updater::ShowBox(nullptr, std::string(texts::kSocketsFailed), BoxIcon::None);
    return false;
  }
  struct CurlCleanup {
    ~CurlCleanup() { curl_global_cleanup(); }
  } curlCleanup;

  const StartUp startUp = drayko::updater::PrepareStartUp(DRAYKO_UPDATE_URL);
  switch (startUp.outcome) {
    case StartUp::Outcome::Usage:
      drayko::updater::ShowBox(nullptr, drayko::updater::UsageText(DRAYKO_UPDATE_URL),
                               BoxIcon::Error);
      return false;
    case StartUp::Outcome::NotHttp:
      drayko::updater::ShowBox(nullptr, std::string(texts::kUrlNotHttp), BoxIcon::Error);
      return false;
    case StartUp::Outcome::Run:
      break;
  }
  CUpdateDlg dialog(nullptr, startUp.target);
  dialog.DoModal();
  return false;
}
