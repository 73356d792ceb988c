// Saves what the engine hands over as a download into the user's download folder: written
// under a hidden temporary name, moved to the server's suggested name (made safe, never over
// another file) once complete, and announced to the user.
#pragma once

#include "DownloadNotifier.h"

#include <filesystem>
#include <webkit2/webkit2.h>

namespace drayko::client {

// The XDG download folder, or ~/Downloads where none is configured.
std::filesystem::path DownloadFolder();

class Downloads {
 public:
  explicit Downloads(WebKitWebContext* context);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

 private:
  struct Transfer;

  void OnStarted(WebKitDownload* download);
  static gboolean OnDecideDestination(WebKitDownload* download, const char* suggested, Transfer* transfer);
  static void OnFailed(WebKitDownload* download, GError* error, Transfer* transfer);
  static void OnFinished(WebKitDownload* download, Transfer* transfer);

  WebKitWebContext* m_context;
  DownloadNotifier m_notifier;
};

}  // namespace drayko::client
