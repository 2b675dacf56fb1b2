// Regular expressions: any pattern either compiles or is refused, and matching any subject
// stays within the subject and the work budget. A subject written out as an escaped pattern
// matches itself exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "fs/regex.h"
#include "wide_input.h"

namespace {

constexpr std::wstring_view kSpecials = L"\\.[]{}()|*+?!^$";

void CheckGroups(const nox::RegexMatch& match, std::size_t subject_size) {
  for (const nox::RegexGroup& group : match.groups) {
    if (group.matched && (group.start > group.end || group.end > subject_size)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool case_sensitive = input.ConsumeBool();
  const std::wstring pattern = nox::fuzz::WideFromBytes(input.ConsumeRandomLengthString());
  const std::wstring subject = nox::fuzz::WideFromBytes(input.ConsumeRemainingBytesAsString());

  nox::Regex regex;
  nox::RegexMatch match;
  if (regex.Parse(pattern, case_sensitive) == nox::RegexError::kNone) {
    if (regex.Match(subject, &match)) {
      CheckGroups(match, subject.size());
    } else {
      for (const nox::RegexGroup& group : match.groups) {
        if (group.matched) std::abort();
      }
    }
    if (match.groups.size() != regex.group_count()) std::abort();
  } else if (regex.Match(subject, &match)) {
    std::abort();
  }

  std::wstring literal = L"^{";
  for (wchar_t c : subject) {
    if (kSpecials.find(c) != std::wstring_view::npos) literal.push_back(L'\\');
    literal.push_back(c);
  }
  literal += L"}$";
  if (regex.Parse(literal, true) != nox::RegexError::kNone) std::abort();
  if (!regex.Match(subject, &match)) {
    if (!match.work_limit_reached) std::abort();
  } else if (match.Text(subject, 0) != subject) {
    std::abort();
  }
  return 0;
}
