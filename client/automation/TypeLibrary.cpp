#include "TypeLibrary.h"

#include <memory>

// Generated from automation.gresource.xml. Asking this bundle itself, not the global resource
// list, keeps its object linked in from the static library.
extern "C" GResource* drayko_automation_get_resource();

namespace drayko::client {
namespace {

constexpr const char* kTypeLibraryResource = "/drayko/TYPELIB/1";

struct NodeInfoUnref {
  void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};

// The type library is part of the program: failing to read it is a build fault, not a user's.
GDBusNodeInfo* TypeLibrary() {
  static const std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> library([] {
    g_autoptr(GBytes) data = g_resource_lookup_data(drayko_automation_get_resource(), kTypeLibraryResource,
                                                    G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    g_assert(data != nullptr);
    // Resource data always ends in a zero byte.
    const auto* text = static_cast<const char*>(g_bytes_get_data(data, nullptr));
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(text, nullptr);
    g_assert(info != nullptr);
    return info;
  }());
  return library.get();
}

}  // namespace

GDBusInterfaceInfo* TypeLibraryInterface(const char* name) {
  GDBusInterfaceInfo* info = g_dbus_node_info_lookup_interface(TypeLibrary(), name);
  g_assert(info != nullptr);
  return info;
}

}  // namespace drayko::client
