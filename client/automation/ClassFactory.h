// The class factory of the automation object on the session bus. A client started by the bus
// ("-Embedding") owns "drayko.Application" and serves exactly one creation request; it then
// gives the name up, so the bus starts a separate client for the next request. Requests that
// were already on their way to it are passed on to such a client for their creators. The
// object is held while the connection of the one who created it lasts.
#pragma once

#include "CdraykoDlgAutoProxy.h"
#include "GObjectPtr.h"

#include <functional>
#include <gio/gio.h>
#include <memory>

namespace drayko::client {

class CdraykoDlg;

class ClassFactory {
 public:
  // `mainWindow` answers the application's main window at the time of a creation, if any.
  explicit ClassFactory(std::function<CdraykoDlg*()> mainWindow);
  ~ClassFactory();
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  // Offers the factory under "drayko.Application" so that the pending creation request reaches
  // this process. False without a session bus.
  bool RegisterRunning();

 private:
  void OnCreateInstance(GDBusMethodInvocation* invocation, const char* holder);
  void PassOn(GDBusMethodInvocation* invocation, const char* holder);
  void OnHolderVanished();
  void Revoke();

  std::function<CdraykoDlg*()> m_mainWindow;
  GObjectPtr<GDBusConnection> m_connection;
  guint m_registration = 0;  // the factory object
  guint m_owner = 0;         // the well-known name, while this process still serves a creation
  bool m_used = false;
  std::unique_ptr<CdraykoDlgAutoProxy> m_proxy;
  guint m_holderWatch = 0;
};

}  // namespace drayko::client
