/*
 * Both helpers create what is missing, then set its mode in a separate step, because the mode
 * given at creation is cut by the umask.
 */
#include "PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drayko::client {

bool MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return chmod(folder.c_str(), S_IRWXU) == 0;
}

bool MakePrivateFile(const std::filesystem::path& file) {
  // A symbolic link at the file's own name makes this fail; without O_TRUNC, existing contents
  // survive.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool done = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  close(fd);
  return done;
}

}  // namespace drayko::client
