// The GBK conversions of the WebAssembly build, from the generated tables:
// Emscripten's iconv cannot encode GBK, and its decoding need not map as
// glibc's does (gbk_table.h).
#include "radixcore/gbk.h"
#include "radixcore/gbk_table.h"

ByteText GbkFromUtf8(std::string_view utf8) { return gbk_table::FromUtf8(utf8); }

std::string Utf8FromGbk(std::string_view gbk) { return gbk_table::ToUtf8(gbk); }

ByteText operator""_gbk(const char* utf8, std::size_t length) { return GbkFromUtf8(std::string_view(utf8, length)); }
