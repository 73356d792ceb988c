// Tells the user about a finished or failed download through the desktop's notification
// service, with actions that open the file and its folder.
#pragma once

#include "DesktopNotifications.h"

#include <filesystem>
#include <map>
#include <string>

namespace drayko::client {

class DownloadNotifier {
 public:
  DownloadNotifier();
  DownloadNotifier(const DownloadNotifier&) = delete;
  DownloadNotifier& operator=(const DownloadNotifier&) = delete;

  void Saved(const std::filesystem::path& file);
  void Failed(const std::string& name, bool cancelled);

 private:
  void Send(const std::string& summary, const std::string& body, const std::filesystem::path& file);
  void OnAction(guint32 id, const std::string& action);

  std::map<guint32, std::filesystem::path> m_files;  // notification id -> the saved file
  DesktopNotifications m_desktop;
};

}  // namespace drayko::client
