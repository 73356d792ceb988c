// The client's part in an update (update.exe swaps the files, see InstallSwap.h): at its start it
// settles an update that was cut short, and once its window shows the loaded page it reports that
// it came up, which is the check the waiting updater takes the new version by.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace drayko::client {

// An undo brings the old version's files back while this process may have started from the new
// ones: the old client is then started in its place, with the same arguments.
void SettleUpdateAtStart(char** argv);

// Reports once, when the page's first load has finished in the shown window; a failed load
// reports nothing.
class CameUpReport {
 public:
  CameUpReport(WebKitWebView* view, GtkWidget* window);
  ~CameUpReport();
  CameUpReport(const CameUpReport&) = delete;
  CameUpReport& operator=(const CameUpReport&) = delete;

 private:
  void OnLoadChanged(WebKitLoadEvent event);

  WebKitWebView* m_view;
  GtkWidget* m_window;
  bool m_failed = false;
};

}  // namespace drayko::client
