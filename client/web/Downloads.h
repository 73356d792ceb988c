// Saves what the engine hands over as a download into the user's download folder: written
// under a hidden temporary name, moved to the server's suggested name (made safe, never over
// another file) once complete, and announced to the user.
#pragma once

#include "DownloadNotifier.h"

#include <filesystem>
#include <functional>
#include <webkit2/webkit2.h>

namespace drayko::client {

// The XDG download folder, or ~/Downloads where none is configured.
std::filesystem::path DownloadFolder();

class Downloads {
 public:
  // Decides whether a download the engine starts may go on; a refused one is cancelled unseen.
  using Accept = std::function<bool(WebKitDownload* download)>;

  explicit Downloads(WebKitWebContext* context, Accept accept = {});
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
  Accept m_accept;
  DownloadNotifier m_notifier;
};

}  // namespace drayko::client
