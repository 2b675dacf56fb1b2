// Windows reads a file ahead only through a handle held open to it, which would stop the
// file's removal for as long as it stayed open: nothing is asked, and the reading's own open
// asks for a sequential scan instead (File::Open in files.cpp).
#include "sys/read_hint.h"

namespace nox::sys {

Status HintRead(const std::wstring&) { return kFalse; }

}  // namespace nox::sys
