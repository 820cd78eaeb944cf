# Writes OUTPUT, a C++ source defining docs::ReadDoc() over the bytes of INPUT, the API description.
# Run as: cmake -DINPUT=doc.json -DOUTPUT=doc_json.cpp -P embed_doc.cmake
# Every byte is a hexadecimal escape, in string literals of 24 bytes each: no content of the file
# can end a literal early, and no escape runs into the next piece.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "embed_doc.cmake: INPUT and OUTPUT are required")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)

set(lines "")
set(chunk 48)
set(at 0)
while(at LESS hex_length)
  string(SUBSTRING "${hex}" ${at} ${chunk} piece)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" piece "${piece}")
  string(APPEND lines "    \"${piece}\"\n")
  math(EXPR at "${at} + ${chunk}")
endwhile()
if(lines STREQUAL "")
  set(lines "    \"\"")
endif()
string(REGEX REPLACE "\n$" "" lines "${lines}")

set(text "// Generated from src/docs/doc.json by src/docs/embed_doc.cmake at build time; do not edit.
#include \"docs/docs.hpp\"

namespace docs {

namespace {

constexpr char kDoc[] =
${lines};

}  // namespace

std::string_view ReadDoc() { return {kDoc, sizeof kDoc - 1}; }

}  // namespace docs
")

file(WRITE "${OUTPUT}" "${text}")
