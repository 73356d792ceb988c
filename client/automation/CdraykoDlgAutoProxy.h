// The automation object: an `Idrayko` object on the session bus with no members. While it
// exists it is linked to the main window, whose cancel command then only hides the window.
#pragma once

#include <gio/gio.h>

namespace drayko::client {

class CdraykoDlg;

class CdraykoDlgAutoProxy {
 public:
  // Exports the object on `connection` and links it with `dialog` when there is one.
  CdraykoDlgAutoProxy(GDBusConnection* connection, CdraykoDlg* dialog);
  ~CdraykoDlgAutoProxy();
  CdraykoDlgAutoProxy(const CdraykoDlgAutoProxy&) = delete;
  CdraykoDlgAutoProxy& operator=(const CdraykoDlgAutoProxy&) = delete;

  bool IsExported() const { return m_registration != 0; }

 private:
  friend class CdraykoDlg;  // the window clears the link when it goes first

  GDBusConnection* m_connection;  // outlives the object: held by the class factory
  guint m_registration = 0;
  CdraykoDlg* m_pDialog = nullptr;
};

}  // namespace drayko::client
