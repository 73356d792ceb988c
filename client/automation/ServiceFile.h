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

// The program that a system-wide service file of "drayko.Application" starts (in the session
// bus's folders under $XDG_DATA_DIRS, as a package installs it), or an empty path.
std::filesystem::path SystemServiceProgram();

// Writes the service file for `executable` unless it already holds exactly that text, so that
// every start does not touch it. When a system-wide service file starts the same program, no
// per-user file is needed: none is written, and one this program wrote earlier is removed, so
// that it does not outlive the package and shadow the system-wide file.
FileChange WriteServiceFile(const std::filesystem::path& executable);
FileChange RemoveServiceFile();

// Registration and unregistration of the running program as the start-up does them: the file,
// then the running session bus told to read its service folders again, so the change counts at
// once (the bus watches only folders that existed when it started). Failures go to stderr.
void RegisterServer();
void UnregisterServer();

}  // namespace drayko::client
