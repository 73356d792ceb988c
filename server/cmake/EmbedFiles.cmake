# Writes a C++ source that holds the named files as raw string literals.
# Arguments: BASE (folder), FILES (relative paths joined by "|"), OUTPUT (the .cpp to write), and
# BINARIES: files that are no text (fonts), each "name=absolute path", joined by "|", written as
# byte escapes.
string(REPLACE "|" ";" files "${FILES}")
set(delimiter "drayko_embed")
set(literals "")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${BASE}/${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter and cannot be embedded")
  endif()
  string(APPEND literals "constexpr char kFile${index}[] = R\"${delimiter}(${text})${delimiter}\";\n")
  string(APPEND table "    {\"${file}\", std::string_view(kFile${index}, sizeof(kFile${index}) - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(REPLACE "|" ";" binaries "${BINARIES}")
foreach(binary IN LISTS binaries)
  string(FIND "${binary}" "=" split)
  string(SUBSTRING "${binary}" 0 ${split} name)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${binary}" ${split} -1 path)
  file(READ "${path}" bytes HEX)
  string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
  string(APPEND literals "constexpr char kFile${index}[] = \"${bytes}\";\n")
  string(APPEND table "    {\"${name}\", std::string_view(kFile${index}, sizeof(kFile${index}) - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(source "// Generated from the server's data files; edit those, not this.
#include \"store/EmbeddedFiles.h\"

#include <array>
#include <utility>

namespace server {
namespace {
${literals}
constexpr std::array<std::pair<std::string_view, std::string_view>, ${index}> kFiles{{
${table}}};
}  // namespace

std::optional<std::string_view> EmbeddedFile(std::string_view name) {
  for (const auto& [path, content] : kFiles) {
    if (path == name) {
      return content;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> EmbeddedFileNames(std::string_view folder) {
  std::vector<std::string_view> names;
  for (const auto& entry : kFiles) {
    if (entry.first.starts_with(folder)) {
      names.push_back(entry.first);
    }
  }
  return names;
}

}  // namespace server
")
file(WRITE "${OUTPUT}.new" "${source}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
