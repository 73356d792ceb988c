// The automation object's registration: a per-user service file of the session bus, so that a
// request for "drayko.Application" starts this program with "-Embedding".
#pragma once

#include <filesystem>
#include <string>

namespace drayko::client {

// $XDG_DATA_HOME/dbus-1/services/drayko.Application.service
std::filesystem::path ServiceFilePath();

std::string ServiceFileText(const std::filesystem::path& executable);

// The running program's own file.
std::filesystem::path RunningExecutable();

// Writes the service file for `executable` unless it already holds exactly that text, so that
// every start does not touch it. False when it could not be written.
bool UpdateRegistry(const std::filesystem::path& executable);

// Removes the service file; false when one is left behind.
bool UnregisterServer();

}  // namespace drayko::client
