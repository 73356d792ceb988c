#include "updates/UpdateRoutes.h"

#include <cctype>

namespace server::updates {

namespace {

// File names the update folder may serve: one path segment of letters, digits, ".", "_", "-",
// starting with a letter or digit, so no name reaches outside the folder or a hidden file.
bool IsUpdateFileName(const std::string& name) {
  if (name.empty() || name.size() > 128 || !std::isalnum(static_cast<unsigned char>(name.front()))) {
    return false;
  }
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') {
      return false;
    }
  }
  return true;
}

std::string ContentTypeOf(const std::filesystem::path& file) {
  const auto extension = file.extension().string();
  if (extension == ".ini" || extension == ".txt") {
    return "text/plain";
  }
  // The version file's detached signature, update.ini.sig, beside it.
  if (extension == ".sig") {
    return "application/pkcs7-signature";
  }
  return "application/octet-stream";
}

}  // namespace

void RegisterUpdateRoutes(http::Router& router, http::Context& context) {
  router.Page(R"(/update/([^/]+))", [&context](http::Call& call) {
    const std::string name = call.Request().matches[1];
    const auto folder = context.dataFolder / "update";
    const auto file = folder / name;
    std::error_code error;
    // A link inside the folder must not lead out of it either.
    const auto real = std::filesystem::canonical(file, error);
    if (!IsUpdateFileName(name) || error || real.parent_path() != std::filesystem::canonical(folder, error) ||
        !std::filesystem::is_regular_file(real, error)) {
      call.Response().status = 404;
      return;
    }
    const auto content = http::ReplyFile::Open(real);
    if (!content) {
      call.Response().status = 404;
      return;
    }
    call.Response().set_file(content, ContentTypeOf(real));
  }, http::Work::kBlocking);
}

}  // namespace server::updates
