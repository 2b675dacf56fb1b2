// The Linux entry point: the argument vector in the locale's encoding, as wide text.
#include <string>
#include <vector>

#include "app/program.h"
#include "sys/codepage.h"

int main(int argc, char** argv) {
  nox::sys::UseUserCodePage();
  std::vector<std::wstring> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.push_back(nox::sys::AnsiToWide(argv[i]));
  return nox::app::RunProgram(arguments);
}
