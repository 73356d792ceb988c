// Names of the automation object on the session bus, and its interfaces as the type library in
// the program's resources describes them.
#pragma once

#include <gio/gio.h>

namespace drayko::client {

// The well-known bus name of the factory, also the name of its interface.
inline constexpr const char* kProgId = "drayko.Application";
inline constexpr const char* kFactoryPath = "/drayko/Application";
// The object handed out; D-Bus interface names need a dot, so `Idrayko` lives in the library's
// namespace.
inline constexpr const char* kObjectInterface = "drayko.Idrayko";
inline constexpr const char* kObjectPath = "/drayko/Idrayko";

// The interface `name` of the type library; the description lives as long as the process.
GDBusInterfaceInfo* TypeLibraryInterface(const char* name);

}  // namespace drayko::client
