// The automation object's registration: a per-user service file of the session bus, so that a
// request for "drayko.Application" starts this program with "-Embedding".
#pragma once

#include <filesystem>
#include <string>

namespace drayko::client {

// $XDG_DATA_HOME/dbus-1/services/drayko.Application.service
std::filesystem::path ServiceFilePath();

std::string ServiceFileText(const std::filesystem::path& executable);

enum class FileChange { Unchanged, Changed, Failed };

// Writes the service file for `executable` unless it already holds exactly that text, so that
// every start does not touch it.
FileChange WriteServiceFile(const std::filesystem::path& executable);
FileChange RemoveServiceFile();

// Registration and unregistration of the running program as the start-up does them: the file,
// then the running session bus told to read its service folders again, so the change counts at
// once (the bus watches only folders that existed when it started). Failures go to stderr.
void RegisterServer();
void UnregisterServer();

}  // namespace drayko::client
