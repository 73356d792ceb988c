/*
 * Puts an empty object on the bus and links it with the dialog through a pointer on each side, so
 * whichever goes first has to clear the other's.
 */
#include "CdraykoDlgAutoProxy.h"

#include "CdraykoDlg.h"
#include "TypeLibrary.h"

namespace drayko::client {

CdraykoDlgAutoProxy::CdraykoDlgAutoProxy(GDBusConnection* connection, CdraykoDlg* dialog)
    : m_connection(connection) {
  GError* error = nullptr;
  // No members: the interface has nothing to dispatch.
  m_registration = g_dbus_connection_register_object(m_connection, kObjectPath,
                                                     TypeLibraryInterface(kObjectInterface),
                                                     nullptr, nullptr, nullptr, &error);
  // A failed export leaves the id at 0, which IsExported reports; the link is still made and the
  // destructor undoes it.
  if (m_registration == 0) {
    std::fprintf(stderr, "drayko.exe: cannot export the automation object: %s\n", error->message);
    g_error_free(error);
  }
  if (dialog != nullptr) {
    m_pDialog = dialog;
    m_pDialog->m_pAutoProxy = this;
  }
}

CdraykoDlgAutoProxy::~CdraykoDlgAutoProxy() {
  if (m_pDialog != nullptr) m_pDialog->m_pAutoProxy = nullptr;
  if (m_registration != 0) g_dbus_connection_unregister_object(m_connection, m_registration);
}

}  // namespace drayko::client
