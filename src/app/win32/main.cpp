// The Windows entry point: COM, the common controls and the user's language first, then the
// program. A Windows session always has a desktop to show the window on.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/win32/dialog_window_host.h"
#include "sys/user_language.h"
#include "text/catalogue.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  nox::text::UseLanguage(nox::sys::UserLanguage());

  int count = 0;
  std::vector<std::wstring> arguments;
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    arguments.assign(argv, argv + count);
    LocalFree(argv);
  }
  const int result = nox::app::RunProgram(arguments, true, nox::app::OpenDialogWindow);
  CoUninitialize();
  return result;
}
