// Conversions between wide text and the system's ANSI code page or UTF-8.
#include "sys/codepage.h"

#include <windows.h>

#include <clocale>
#include <climits>

namespace nox::sys {
namespace {

std::string WideToMultiByte(UINT code_page, DWORD flags, std::wstring_view text, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  if (text.empty() || text.size() > INT_MAX / 4) return {};
  const int length = static_cast<int>(text.size());
  // A default character and its report are only allowed for real code pages, not UTF-8
  // (which the ANSI code page can be on newer systems).
  const bool may_default = code_page != CP_UTF8;
  BOOL used_default = FALSE;
  const char* replacement = may_default ? "?" : nullptr;
  BOOL* used = may_default ? &used_default : nullptr;
  const int needed = ::WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, replacement, used);
  if (needed <= 0) return {};
  std::string out(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(code_page, flags, text.data(), length, out.data(), needed, replacement, used);
  if (lossy != nullptr) *lossy = used_default != FALSE;
  return out;
}

std::wstring MultiByteToWide(UINT code_page, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), length, out.data(), needed);
  return out;
}

}  // namespace

void UseUserCodePage() { std::setlocale(LC_CTYPE, ""); }

std::string WideToAnsi(std::wstring_view text, bool* lossy) {
  const UINT code_page = ::GetACP();
  // Without best-fit mapping, a name the code page lacks becomes '?' and is reported,
  // rather than silently turning into another (existing) name.
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  return WideToMultiByte(code_page, flags, text, lossy);
}

std::wstring AnsiToWide(std::string_view text) { return MultiByteToWide(CP_ACP, text); }

std::string WideToUtf8(std::wstring_view text) { return WideToMultiByte(CP_UTF8, 0, text, nullptr); }

std::wstring Utf8ToWide(std::string_view text) { return MultiByteToWide(CP_UTF8, text); }

}  // namespace nox::sys
