/*
 * Sends a desktop notification for each finished or failed download and opens the file or its
 * folder when the user picks an action. Send starts the bus call without waiting; the reply stores
 * the saved file in m_files under the id the service gave. OnAction looks the file up there, and
 * the closed signal removes it. Replies and signals arrive through the main loop, so one must be
 * running. Without a session bus the text goes to standard error.
 */
#include "DownloadNotifier.h"

#include <cstdio>
#include <memory>

namespace drayko::client {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "drayko";

void Launch(const std::filesystem::path& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "drayko.exe: cannot open %s: %s\n", path.c_str(), error->message);
    g_error_free(error);
  }
}

// Travels with one Notify call and is freed by its reply callback. The notifier is a bare pointer,
// followed only when the call succeeded.
struct SendContext {
  DownloadNotifier* notifier;
  std::filesystem::path file;
};

}  // namespace

DownloadNotifier::DownloadNotifier() : m_cancel(g_cancellable_new()) {
  m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!m_bus) return;
  m_actionSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
          gpointer self) {
        guint32 id = 0;
        const char* action = nullptr;
        // "&s" borrows the string from `parameters`; OnAction receives its own copy.
        g_variant_get(parameters, "(u&s)", &id, &action);
        static_cast<DownloadNotifier*>(self)->OnAction(id, action);
      }, this, nullptr);
  m_closedSubscription = g_dbus_connection_signal_subscribe(
      m_bus.get(), kService, kService, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
          gpointer self) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        // Only the record goes, not the file on disk. An id without a record, such as that of a
        // failure notice, erases nothing.
        static_cast<DownloadNotifier*>(self)->m_files.erase(id);
      }, this, nullptr);
}

DownloadNotifier::~DownloadNotifier() {
  // Calls still under way now finish as cancelled, and their callbacks return before they reach
  // m_files.
  g_cancellable_cancel(m_cancel.get());
  if (!m_bus) return;
  g_dbus_connection_signal_unsubscribe(m_bus.get(), m_actionSubscription);
  g_dbus_connection_signal_unsubscribe(m_bus.get(), m_closedSubscription);
}

void DownloadNotifier::Saved(const std::filesystem::path& file) {
  Send("下载完成", file.filename().string() + " 已保存到 " + file.parent_path().string(), file);
}

void DownloadNotifier::Failed(const std::string& name, bool cancelled) {
  // The empty path tells Send to offer no actions and keep no record.
  Send(cancelled ? "下载已取消" : "下载失败", name + (cancelled ? " 的下载已取消" : " 未能下载"), {});
}

void DownloadNotifier::Send(const std::string& summary, const std::string& body,
                            const std::filesystem::path& file) {
  if (!m_bus) {
    std::fprintf(stderr, "drayko.exe: %s: %s\n", summary.c_str(), body.c_str());
    return;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (!file.empty()) {
    // The list alternates key and label, so four strings make two buttons. The keys must match
    // those OnAction compares.
    for (const char* item : {"open-file", "打开文件", "open-folder", "打开文件夹"}) {
      g_variant_builder_add(&actions, "s", item);
    }
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The reply carries the id that later action signals name.
  auto* context = new SendContext{this, file};
  // Id 0 asks for a new notification instead of replacing one, and the last -1 leaves the display
  // time to the service. g_variant_new consumes both builders.
  g_dbus_connection_call(
      m_bus.get(), kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", kAppName, 0u, "document-save", summary.c_str(), body.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SendContext> context(static_cast<SendContext*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            std::fprintf(stderr, "drayko.exe: no desktop notification: %s\n", error->message);
          g_error_free(error);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        if (!context->file.empty()) context->notifier->m_files[id] = context->file;
      },
      context);
}

void DownloadNotifier::OnAction(guint32 id, const std::string& action) {
  // The service's signals can name notifications that are not in the map; those are ignored.
  const auto found = m_files.find(id);
  if (found == m_files.end()) return;
  if (action == "open-file") Launch(found->second);
  else if (action == "open-folder") Launch(found->second.parent_path());
}

}  // namespace drayko::client
