#include "DownloadNotifier.h"

#include <cstdio>

namespace drayko::client {
namespace {

void Launch(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "drayko.exe: cannot open %s: %s\n", path.c_str(), error->message);
    g_error_free(error);
  }
}

}  // namespace

DownloadNotifier::DownloadNotifier()
    : m_desktop([this](guint32 id, const char* action) { OnAction(id, action); },
                [this](guint32 id) { m_files.erase(id); }) {}

void DownloadNotifier::Saved(const std::filesystem::path& file) {
  Send("下载完成", file.filename().string() + " 已保存到 " + file.parent_path().string(), file);
}

void DownloadNotifier::Failed(const std::string& name, bool cancelled) {
  Send(cancelled ? "下载已取消" : "下载失败", name + (cancelled ? " 的下载已取消" : " 未能下载"), {});
}

void DownloadNotifier::Send(const std::string& summary, const std::string& body,
                            const std::filesystem::path& file) {
  if (!m_desktop.Available()) {
    std::fprintf(stderr, "drayko.exe: %s: %s\n", summary.c_str(), body.c_str());
    return;
  }
  const auto remember = [this, file](guint32 id) { m_files[id] = file; };
  if (file.empty()) {
    m_desktop.Show(summary.c_str(), body.c_str(), {}, [](guint32) {}, [] {});
  } else {
    m_desktop.Show(summary.c_str(), body.c_str(),
                   {"open-file", "打开文件", "open-folder", "打开文件夹"}, remember, [] {});
  }
}

void DownloadNotifier::OnAction(guint32 id, const std::string& action) {
  const auto found = m_files.find(id);
  if (found == m_files.end()) return;
  if (action == "open-file") Launch(found->second);
  else if (action == "open-folder") Launch(found->second.parent_path());
}

}  // namespace drayko::client
