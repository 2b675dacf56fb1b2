#include "ui/element_click.h"

#include <limits>

namespace nox::ui {
namespace {

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

std::int32_t PageNumber(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value == kLimit ? kLimit - 1 : value);
}

void DispatchElementClick(const std::wstring& id, const PageAttribute& zparam1, const PageAttribute&,
                          PageActions& actions) {
  if (id == kBtnOpenUDisk) {
    actions.StartRequest(kOpenUsbMode);
  } else if (id == kBtnStopScan) {
    actions.RequestStop();
  } else if (id == kBtnStartScan) {
    if (zparam1) actions.StartRequest(PageNumber(*zparam1));
  } else if (id == kBtnUsbStatus) {
    if (zparam1) actions.SetUsbReadOnly(PageNumber(*zparam1));
  } else if (id == kBtnLnkSet) {
    if (zparam1) actions.SetShortcuts(PageNumber(*zparam1));
  } else if (id == kBtnLogSee) {
    actions.OpenLogViewer();
  }
}

}  // namespace nox::ui
