// The Windows window as the system delivers to it: a real dialog from the program's template,
// its own message loop, messages posted and sent from another thread as the system and a later
// start would. Under Wine the page itself cannot render (Debian has no HTML engine for Wine's
// browser control, and the test prefix disables it), so the page control stays hidden and the
// window reports the page ready itself, as it does wherever the browser cannot be created.
#include "app/win32/dialog_window_host.h"

#include <windows.h>
#include <dbt.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "app/main_dialog.h"
#include "app/process_state.h"
#include "sys/single_instance.h"
#include "ui/skin/skin_frame.h"
#include "ui/skin/skin_palette.h"

namespace nox::app {
namespace {

// Polls `condition` for up to ten seconds: the message loop runs on another thread.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class DialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UI thread is a single-threaded apartment, as in the program.
    CoInitialize(nullptr);
    // No start-up housekeeping in a test; the window behaves as for any start otherwise.
    g_state.silent_mode = true;
    g_state.auto_request = AutoRequest::kNone;
  }
  void TearDown() override {
    g_state.silent_mode = false;
    CoUninitialize();
  }
};

DEV_BROADCAST_VOLUME VolumeNotice(DWORD unit_mask) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = unit_mask;
  return volume;
}

TEST_F(DialogWindowTest, KeysAreSwallowedNoticesArriveALaterStartRaisesItAndClosingEndsTheLoop) {
  sys::SingleInstance instance;
  ASSERT_TRUE(instance.Claim(false));
  DialogWindowHost host;
  CMainDlg dialog(host, instance, std::make_shared<ZLogger>(), L"");

  std::atomic<bool> replug_kept{false};
  std::atomic<bool> replug_cleared{false};
  std::atomic<bool> raised{false};
  std::atomic<bool> later_start_ended{false};
  std::thread system([&] {
    if (!Eventually([&] { return host.NativeHandle() != 0; })) return;
    const HWND window = reinterpret_cast<HWND>(host.NativeHandle());
    // Enter and Esc would end the dialog with 1 or 2 if they reached its keyboard handling.
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);

    // A removed volume is the re-plug the drive list waited for; a removed port is not.
    dialog.controller().SetProtectionFlags(false, true);
    DEV_BROADCAST_HDR port{sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_PORT, 0};
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&port));
    replug_kept = dialog.controller().ReplugAwaited();
    DEV_BROADCAST_VOLUME removed = VolumeNotice(1u << ('E' - 'A'));
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&removed));
    replug_cleared = !dialog.controller().ReplugAwaited();
    DEV_BROADCAST_VOLUME arrived = VolumeNotice(1u << ('E' - 'A'));
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&arrived));

    // A later start finds this window's handle in the instance mapping and shows it again.
    ShowWindow(window, SW_HIDE);
    sys::SingleInstance later;
    later_start_ended = !later.Claim(false);
    raised = Eventually([&] { return IsWindowVisible(window) != FALSE; });

    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  const int exit_code = host.RunMessageLoop(dialog);
  system.join();

  EXPECT_EQ(exit_code, 0) << "1 or 2: Enter or Esc closed the dialog";
  EXPECT_TRUE(replug_kept);
  EXPECT_TRUE(replug_cleared);
  EXPECT_TRUE(later_start_ended);
  EXPECT_TRUE(raised);
  EXPECT_EQ(host.NativeHandle(), 0u) << "the closing sequence destroys the window";
  EXPECT_FALSE(dialog.controller().IsBusy());
}

COLORREF Expected(ui::Rgb colour) { return RGB(colour.red, colour.green, colour.blue); }

// The frame the window draws itself, read back from the window's pixels, and its buttons as
// the system's mouse messages reach them.
TEST_F(DialogWindowTest, TheFrameIsDrawnInItsColoursAndItsButtonsActOnlyWhenPressedAndReleasedOnOne) {
  sys::SingleInstance instance;
  ASSERT_TRUE(instance.Claim(false));
  DialogWindowHost host;
  CMainDlg dialog(host, instance, std::make_shared<ZLogger>(), L"");

  std::map<std::string, COLORREF> pixels;
  bool active = false;
  RECT before{}, after_stray_release{}, after_double_click{}, maximized{}, restored{}, work{};
  bool minimized_or_closed_by_stray_release = false;
  std::wstring title;
  int text_pixels_in_caption = 0;
  const COLORREF text_colour = Expected(ui::MakeSkinPalette(ui::Rgb::FromColorRef(ui::kSkinBaseColorRef)).base);
  ui::SkinFrame layout({.system_menu = true, .maximize_box = false, .minimize_box = true});
  std::thread user([&] {
    if (!Eventually([&] { return host.NativeHandle() != 0; })) return;
    const HWND window = reinterpret_cast<HWND>(host.NativeHandle());
    Eventually([&] { return IsWindowVisible(window) != FALSE; });
    GetWindowRect(window, &before);
    layout.LayOut(before.right - before.left);
    const ui::FrameRect close = layout.Button(ui::kHitClose)->rect;
    const auto screen = [&](int x, int y) { return MAKELPARAM(before.left + x, before.top + y); };
    const auto read = [&](const char* name, int x, int y) {
      HDC dc = GetWindowDC(window);
      pixels[name] = GetPixel(dc, x, y);
      ReleaseDC(window, dc);
    };
    // Repainted now, so that the pixels read are the frame's.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    active = GetForegroundWindow() == window;
    read("outer line", 0, 40);
    read("inner line", 2, 40);
    read("caption top", 40, ui::kFrameWidth);
    read("close face", close.left + 1, close.top + 1);
    // The window is named for the task bar, and its caption still shows the icon alone: no
    // pixel of the text colour where a title would be drawn.
    title.resize(64);
    title.resize(static_cast<size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    HDC caption_dc = GetWindowDC(window);
    for (int x = 26; x < 120; ++x) {
      for (int y = 8; y < 18; ++y) text_pixels_in_caption += GetPixel(caption_dc, x, y) == text_colour ? 1 : 0;
    }
    ReleaseDC(window, caption_dc);
    SendMessageW(window, WM_NCMOUSEMOVE, HTCLOSE, screen(close.left + 5, close.top + 5));
    read("hovered close face", close.left + 1, close.top + 1);
    SendMessageW(window, WM_NCMOUSELEAVE, 0, 0);
    read("left close face", close.left + 1, close.top + 1);

    // Pressed on minimize, released on close: nothing.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTMINBUTTON, screen(290, 10));
    SendMessageW(window, WM_NCLBUTTONUP, HTCLOSE, screen(close.left + 5, close.top + 5));
    Sleep(200);
    minimized_or_closed_by_stray_release = !IsWindow(window) || IsIconic(window);
    GetWindowRect(window, &after_stray_release);
    // No maximize box: a double click on the caption leaves the size; the frame's own maximize
    // still answers the system command, and a second one restores.
    SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, screen(60, 10));
    GetWindowRect(window, &after_double_click);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    GetWindowRect(window, &maximized);
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    GetWindowRect(window, &restored);

    // Pressed and released on close: the window's closing sequence.
    SendMessageW(window, WM_NCLBUTTONDOWN, HTCLOSE, screen(close.left + 5, close.top + 5));
    SendMessageW(window, WM_NCLBUTTONUP, HTCLOSE, screen(close.left + 5, close.top + 5));
  });
  const int exit_code = host.RunMessageLoop(dialog);
  user.join();

  const ui::SkinPalette palette = ui::MakeSkinPalette(ui::Rgb::FromColorRef(ui::kSkinBaseColorRef));
  EXPECT_EQ(pixels["outer line"], Expected(palette.base));
  EXPECT_EQ(pixels["inner line"], Expected(palette.frame_light));
  EXPECT_EQ(pixels["caption top"], Expected(active ? palette.caption_active_top : palette.caption_inactive_top));
  EXPECT_EQ(pixels["close face"], Expected(palette.button_face));
  EXPECT_EQ(pixels["hovered close face"], RGB(255, 255, 255));
  EXPECT_EQ(pixels["left close face"], Expected(palette.button_face));
  EXPECT_EQ(title, L"noxwatch");
  EXPECT_EQ(text_pixels_in_caption, 0);
  EXPECT_FALSE(minimized_or_closed_by_stray_release);
  EXPECT_TRUE(EqualRect(&before, &after_stray_release));
  EXPECT_TRUE(EqualRect(&before, &after_double_click));
  EXPECT_TRUE(EqualRect(&maximized, &work));
  EXPECT_TRUE(EqualRect(&restored, &before));
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(host.NativeHandle(), 0u) << "the close button runs the closing sequence";
}

}  // namespace
}  // namespace nox::app
