# Writes a C++ source that holds files as byte arrays, so the program needs
# nothing beside its binary at run time. Run as a script:
#   cmake -DOUTPUT=file.cpp -DFILES="name=path|name=path" -P EmbedFiles.cmake
# Each file at `path` is embedded under `name`.

string(REPLACE "|" ";" FILES "${FILES}")

set(source "// Generated from the files in src/web; do not edit.\n")
string(APPEND source "#include \"web/embedded_files.h\"\n\n#include <array>\n\nnamespace tallywren {\nnamespace {\n\n")

set(index 0)
set(table "")
foreach(entry IN LISTS FILES)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
  string(APPEND source "constexpr char file${index}[] = {\n${bytes}'\\0'};\n\n")
  string(APPEND table "    {\"${name}\", std::string_view(file${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

string(APPEND source "struct EmbeddedFile {\n  std::string_view name;\n  std::string_view bytes;\n};\n\n")
string(APPEND source "constexpr std::array<EmbeddedFile, ${index}> kFiles = {{\n${table}}};\n\n}  // namespace\n\n")
string(APPEND source "std::optional<std::string_view> embeddedFile(std::string_view name) {\n")
string(APPEND source "  for (const EmbeddedFile& file : kFiles)\n    if (file.name == name) return file.bytes;\n  return std::nullopt;\n}\n\n")
string(APPEND source "}  // namespace tallywren\n")

# Only touch the output when it changes, so unchanged files cause no rebuild.
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
