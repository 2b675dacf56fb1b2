#include "sys/scripted_answers.h"

#include <cstdio>
#include <mutex>

#include "sys/codepage.h"
#include "sys/prompts.h"

namespace nox::sys {
namespace {

std::mutex g_mutex;
std::string g_list;
std::size_t g_next = 0;  // offset of the next unused entry in g_list

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsYes(std::string_view word) {
  std::string lower;
  for (char c : word) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower == "yes" || lower == "y";
}

// The next entry; false when the list is used up.
bool TakeEntry(std::string_view* entry) {
  if (g_next > g_list.size()) return false;
  const std::string_view rest = std::string_view(g_list).substr(g_next);
  const std::size_t comma = rest.find(',');
  *entry = Trim(rest.substr(0, comma));
  g_next = comma == std::string_view::npos ? g_list.size() + 1 : g_next + comma + 1;
  return true;
}

}  // namespace

int AnswerFromList(std::string_view list, const std::wstring& text, const std::wstring& caption,
                   std::uint32_t style) {
  std::lock_guard lock(g_mutex);
  if (list != g_list) {
    g_list.assign(list);
    g_next = g_list.empty() ? 1 : 0;
  }
  int answer = kAnswerOk;
  if ((style & 0xF) == kPromptYesNo) {
    std::string_view entry;
    answer = TakeEntry(&entry) && IsYes(entry) ? kAnswerYes : kAnswerNo;
  }
  const char* said = answer == kAnswerYes ? "yes" : answer == kAnswerNo ? "no" : "ok";
  std::fprintf(stderr, "noxwatch: [%s] %s -> %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str(), said);
  std::fflush(stderr);
  return answer;
}

}  // namespace nox::sys
