// "/status": per drive, whether the program immunised it, whether removable drives are
// write-protected, and how many backups came from its volume. "/unimmunise <drive>": the
// program's immunisation folder on that drive removed, anything else of that name left alone.
// Both print to standard output and, with "/report <file>", write the same as JSON; neither
// shows the window or starts a scan.
#pragma once

#include <string>
#include <vector>

namespace nox::app {

bool HasStatusSwitch(const std::vector<std::wstring>& arguments);
bool HasUnimmuniseSwitch(const std::vector<std::wstring>& arguments);

int RunStatusCommand(const std::vector<std::wstring>& arguments);
// Exit code 0 when the drive holds no immunisation of ours any more, kExitRestoreRefused when
// something of that name was left alone, kExitRestoreUsage without a drive that is present.
int RunUnimmuniseCommand(const std::vector<std::wstring>& arguments);

}  // namespace nox::app
