// Names and text in the ANSI code page come from drives and other programs: conversion takes
// any bytes under a single-byte, a UTF-8 and a double-byte (GBK) code page. Under UTF-8,
// well-formed text converts as the code-page-independent UTF-8 conversion does, and back.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sys/codepage.h"

namespace {

struct CodePage {
  const char* locale;
  bool utf8;
};
// A locale this system lacks leaves the previous one in force, which only narrows coverage.
constexpr CodePage kCodePages[] = {{"C", false}, {"C.UTF-8", true}, {"zh_CN.GBK", false}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const CodePage& page = kCodePages[data[0] % std::size(kCodePages)];
  const bool in_force = std::setlocale(LC_CTYPE, page.locale) != nullptr;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::wstring wide = nox::sys::AnsiToWide(bytes);
  bool lossy = false;
  const std::string back = nox::sys::WideToAnsi(wide, &lossy);

  // Text that survives our own UTF-8 round trip is well-formed.
  if (in_force && page.utf8 && nox::sys::WideToUtf8(nox::sys::Utf8ToWide(bytes)) == bytes) {
    if (wide != nox::sys::Utf8ToWide(bytes) || back != bytes || lossy) std::abort();
  }
  return 0;
}
