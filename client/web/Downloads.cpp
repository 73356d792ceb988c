/*
 * Follows each accepted download from its start to a saved file or a failure notice. OnStarted
 * attaches a Transfer to the download, OnDecideDestination fills in its name and temporary path,
 * and OnFailed or OnFinished then uses them to clean up or to move the file and tell the notifier.
 */
#include "Downloads.h"

#include "DownloadName.h"

#include <cstdio>
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>
#include <utility>

namespace drayko::client {

// The state the three signal handlers share. `temporary` stays empty until its file has been
// created, and `failed` tells OnFinished that OnFailed has already cleaned up and reported.
struct Downloads::Transfer {
  Downloads* owner;
  std::filesystem::path temporary;
  std::string name;
  bool failed = false;
};

std::filesystem::path DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // A download folder set to the home directory itself counts as none, so files go to ~/Downloads.
  if (folder != nullptr && *folder != '\0' && std::filesystem::path(folder) != g_get_home_dir()) {
    return folder;
  }
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

Downloads::Downloads(WebKitWebContext* context, Accept accept) : m_context(context), m_accept(std::move(accept)) {
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                     static_cast<Downloads*>(self)->OnStarted(download);
                   }), this);
}

Downloads::~Downloads() { g_signal_handlers_disconnect_by_data(m_context, this); }

void Downloads::OnStarted(WebKitDownload* download) {
  // Refused before any handler is connected, so the cancellation reaches neither OnFailed nor the
  // notifier.
  if (m_accept && !m_accept(download)) {
    webkit_download_cancel(download);
    return;
  }
  auto* transfer = new Transfer{this, {}, {}};
  // The transfer lives as long as the download object.
  g_object_set_data_full(G_OBJECT(download), "drayko-transfer", transfer,
                         +[](gpointer data) { delete static_cast<Transfer*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), transfer);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), transfer);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), transfer);
}

gboolean Downloads::OnDecideDestination(WebKitDownload* download, const char* suggested, Transfer* transfer) {
  transfer->name = SafeFileName(suggested != nullptr ? suggested : "");
  const std::filesystem::path folder = DownloadFolder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A hidden name of our own, created here so that no other file is ever written over.
  std::string pattern = (folder / ".drayko-download-XXXXXX.part").string();
  // Replaces the XXXXXX in `pattern` itself, which afterwards holds the real path. The file lies
  // in the download folder so that the final rename stays within one directory.
  const int fd = g_mkstemp_full(pattern.data(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "drayko.exe: cannot write into %s\n", folder.c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  close(fd);
  transfer->temporary = pattern;
  // The destination already exists, as the empty file just created.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, pattern.c_str());
  return TRUE;
}

void Downloads::OnFailed(WebKitDownload*, GError* error, Transfer* transfer) {
  transfer->failed = true;
  if (!transfer->temporary.empty()) g_unlink(transfer->temporary.c_str());
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  // The name is still empty when a download fails before its destination was decided.
  transfer->owner->m_notifier.Failed(transfer->name.empty() ? "download" : transfer->name, cancelled);
}

void Downloads::OnFinished(WebKitDownload*, Transfer* transfer) {
  // "finished" follows "failed" too.
  if (transfer->failed) return;
  const auto saved = MoveIntoPlace(transfer->temporary, transfer->temporary.parent_path(), transfer->name);
  if (!saved) {
    // No name could be taken, so the complete file is removed too and reported as a failure, not a
    // cancellation.
    g_unlink(transfer->temporary.c_str());
    transfer->owner->m_notifier.Failed(transfer->name, false);
    return;
  }
  transfer->owner->m_notifier.Saved(*saved);
}

}  // namespace drayko::client
