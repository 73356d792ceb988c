// Tells the user about a finished or failed download through the desktop's notification
// service (org.freedesktop.Notifications on the session bus, the protocol libnotify speaks),
// with actions that open the file and its folder.
#pragma once

#include "GObjectPtr.h"

#include <filesystem>
#include <gio/gio.h>
#include <map>
#include <string>

namespace drayko::client {

class DownloadNotifier {
 public:
  DownloadNotifier();
  ~DownloadNotifier();
  DownloadNotifier(const DownloadNotifier&) = delete;
  DownloadNotifier& operator=(const DownloadNotifier&) = delete;

  void Saved(const std::filesystem::path& file);
  void Failed(const std::string& name, bool cancelled);

 private:
  void Send(const std::string& summary, const std::string& body, const std::filesystem::path& file);
  void OnAction(guint32 id, const std::string& action);

  GObjectPtr<GDBusConnection> m_bus;
  GObjectPtr<GCancellable> m_cancel;  // replies still on their way when the notifier goes
  guint m_actionSubscription = 0;
  guint m_closedSubscription = 0;
  std::map<guint32, std::filesystem::path> m_files;  // notification id -> the saved file
};

}  // namespace drayko::client
