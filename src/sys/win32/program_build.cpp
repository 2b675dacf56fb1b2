// The build text from the version resource's string table, in its first translation.
#include "sys/program_build.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "sys/win32/version_block.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status ReadProgramBuild(const std::wstring& path, std::wstring* build) {
  build->clear();
  std::vector<BYTE> block;
  if (const Status status = win32::ReadVersionBlock(path, &block); Failed(status)) return status;
  struct Translation {
    WORD language;
    WORD code_page;
  };
  void* found = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &found, &length) || found == nullptr ||
      length < sizeof(Translation)) {
    return win32::FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  const Translation* translation = static_cast<const Translation*>(found);
  wchar_t query[64];
  std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\Build", translation->language, translation->code_page);
  if (!::VerQueryValueW(block.data(), query, &found, &length) || found == nullptr) {
    return win32::FailWith(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  const wchar_t* text = static_cast<const wchar_t*>(found);
  std::size_t units = 0;
  while (units < length && text[units] != L'\0') ++units;
  build->assign(text, units);
  return kOk;
}

}  // namespace nox::sys
