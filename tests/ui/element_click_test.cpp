/*
 * Checks how a click on a page element, given by its id and two optional string parameters,
 * becomes a call on PageActions. Each click is dispatched to a recorder that writes down the calls
 * as text, and the whole record is compared with the one call expected, or with none. Where an
 * action takes a number from the page, the text goes through the rule of PageNumber, which has its
 * own table at the end.
 */
#include "ui/element_click.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nox::ui {
namespace {

// Records every action the dispatch asks for, in order.
class RecordingActions final : public PageActions {
 public:
  // The argument is part of the text, so a right call with a wrong number, a second call or a
  // wrong order all show in one comparison.
  std::vector<std::wstring> calls;

  void StartRequest(std::int32_t mode) override { calls.push_back(L"StartRequest(" + std::to_wstring(mode) + L")"); }
  void RequestStop() override { calls.push_back(L"RequestStop()"); }
  void SetUsbReadOnly(std::int32_t value) override {
    calls.push_back(L"SetUsbReadOnly(" + std::to_wstring(value) + L")");
  }
  void SetShortcuts(std::int32_t value) override { calls.push_back(L"SetShortcuts(" + std::to_wstring(value) + L")"); }
  void OpenLogViewer() override { calls.push_back(L"OpenLogViewer()"); }
};

struct ClickCase {
  const wchar_t* id;
  // Without a value the attribute was not a string at all, which is different from an empty
  // string: the scan button ignores the first but starts mode 0 for the second.
  PageAttribute zparam1;
  const wchar_t* action;  // null: the click is ignored
};

TEST(ElementClick, DispatchTable) {
  const std::optional<std::wstring> none;
  // The open button always asks for mode 4, whatever the parameter says. The other numbers are
  // passed on without a range check, so a USB value of 2 reaches the action as 2.
  const ClickCase cases[] = {
      {L"Btn_Open_UDisk", none, L"StartRequest(4)"},
      {L"Btn_Open_UDisk", L"1", L"StartRequest(4)"},
      {L"Btn_Stop_Scan", none, L"RequestStop()"},
      {L"Btn_Start_Scan", L"3", L"StartRequest(3)"},
      {L"Btn_Start_Scan", L"abc", L"StartRequest(0)"},
      {L"Btn_Start_Scan", L"", L"StartRequest(0)"},
      {L"Btn_Start_Scan", none, nullptr},
      {L"Btn_USB_Status", L"1", L"SetUsbReadOnly(1)"},
      {L"Btn_USB_Status", L"0", L"SetUsbReadOnly(0)"},
      {L"Btn_USB_Status", L"2", L"SetUsbReadOnly(2)"},
      {L"Btn_USB_Status", none, nullptr},
      {L"Btn_Lnk_Set", L"1", L"SetShortcuts(1)"},
      {L"Btn_Lnk_Set", L" 0", L"SetShortcuts(0)"},
      {L"Btn_Lnk_Set", none, nullptr},
      {L"Btn_LogSee", none, L"OpenLogViewer()"},
      {L"Btn_LogSee", L"x", L"OpenLogViewer()"},
      // Ids differing in case or by a blank, and the page's visible elements, do nothing.
      {L"btn_start_scan", L"3", nullptr},
      {L"BTN_LOGSEE", none, nullptr},
      {L"Btn_Open_Udisk", none, nullptr},
      {L"Btn_Start_Scan ", L"3", nullptr},
      {L"BtnScan", L"0", nullptr},
      {L"ReadSet", L"1", nullptr},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << ", zparam1 " << (c.zparam1 ? *c.zparam1 : L"(not a string)"));
    // A new recorder for each case, so calls cannot carry over.
    RecordingActions actions;
    DispatchElementClick(c.id, c.zparam1, L"ignored", actions);
    EXPECT_EQ(actions.calls, c.action ? std::vector<std::wstring>{c.action} : std::vector<std::wstring>{});
  }
}

TEST(ElementClick, SecondParameterIsNeverNeeded) {
  RecordingActions actions;
  DispatchElementClick(kBtnStartScan, L"1", std::nullopt, actions);
  EXPECT_EQ(actions.calls, std::vector<std::wstring>{L"StartRequest(1)"});
}

TEST(ElementClick, NumberRule) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Leading blanks are skipped, then one sign may follow, then ASCII digits are read up to the
  // first other character. So 12abc gives 12, 0x10 stops at the x and gives 0, and a blank after
  // the sign leaves no digits and gives 0. Numbers out of range stop at the nearest limit instead
  // of wrapping around.
  const struct {
    const wchar_t* text;
    std::int32_t value;
  } cases[] = {
      {L"42", 42},          {L" \t\r\n7", 7},      {L"-5", -5},          {L"+8", 8},
      {L"12abc", 12},       {L"abc", 0},           {L"", 0},             {L"-", 0},
      {L"- 3", 0},          {L"0x10", 0},          {L"\u0663", 0},       {L"007", 7},
      {L"2147483647", kMax}, {L"-2147483648", kMin}, {L"99999999999", kMax}, {L"-99999999999", kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(PageNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace nox::ui
