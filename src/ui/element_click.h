// The dispatch of page clicks: the command element ids, compared exactly and case-sensitively,
// and the number a command takes from its "zparam1". Every other id is ignored, for the page's
// visible elements with ids reach the window too.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dhtml_event_callback.h"
#include "ui/page_actions.h"

namespace nox::ui {

inline constexpr wchar_t kBtnOpenUDisk[] = L"Btn_Open_UDisk";
inline constexpr wchar_t kBtnStopScan[] = L"Btn_Stop_Scan";
inline constexpr wchar_t kBtnStartScan[] = L"Btn_Start_Scan";
inline constexpr wchar_t kBtnUsbStatus[] = L"Btn_USB_Status";
inline constexpr wchar_t kBtnLnkSet[] = L"Btn_Lnk_Set";
inline constexpr wchar_t kBtnLogSee[] = L"Btn_LogSee";

// The request "Btn_Open_UDisk" starts: scan the removable drives, then open them.
inline constexpr std::int32_t kOpenUsbMode = 4;

// The decimal value of a command parameter: leading white space skipped, an optional sign,
// then digits; a text without leading digits gives 0, a value beyond 32 bits the nearest limit.
std::int32_t PageNumber(const std::wstring& text);

// Calls the action `id` names. The commands that take a number ignore a click whose
// `zparam1` is not a string; `zparam2` is carried by the page but used by none.
void DispatchElementClick(const std::wstring& id, const PageAttribute& zparam1, const PageAttribute& zparam2,
                          PageActions& actions);

}  // namespace nox::ui
