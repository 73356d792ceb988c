// One client per user session. The first ordinary start owns "drayko.Client" on the session bus;
// a later ordinary start finds it there, asks it to show its window and ends, so one program
// keeps the cookies and the tray, and the updater finds the one it must close.
#pragma once

#include "GObjectPtr.h"

#include <functional>
#include <gio/gio.h>
#include <string>

namespace drayko::client {

inline constexpr const char* kClientName = "drayko.Client";

class SessionClient {
 public:
  // `show` brings the window up for another start; it receives that start's startup
  // notification id or activation token (empty when it had none), so the desktop lets the
  // window take the focus.
  explicit SessionClient(std::function<void(const std::string& startupId)> show);
  ~SessionClient();
  SessionClient(const SessionClient&) = delete;
  SessionClient& operator=(const SessionClient&) = delete;

  // True when a client of this session was already running and has shown its window: this start
  // ends there. Otherwise this process is the session's client from now on, or runs alone when
  // there is no session bus.
  bool HandOver(const std::string& startupId);

 private:
  std::function<void(const std::string&)> m_show;
  GObjectPtr<GDBusConnection> m_bus;
  guint m_object = 0;
};

}  // namespace drayko::client
