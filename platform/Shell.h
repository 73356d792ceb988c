// Starting another program of the installation, as the shell's "open" of a file does.
#pragma once

#include <filesystem>
#include <optional>

namespace drayko::platform {

// Starts `folder/file` with no arguments and `folder` as working folder, without a shell and
// without waiting. False when the program could not be started (missing, not executable).
bool OpenProgram(const std::filesystem::path& folder, const std::filesystem::path& file);

// The same for a program whose end the caller watches (HasEnded of Process.h): its pid, or
// nullopt when it could not be started.
std::optional<int> StartProgram(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace drayko::platform
