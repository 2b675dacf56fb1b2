#include "sys/program_folder_state.h"

namespace nox::sys {

bool ProgramFolderTakesState() { return true; }

}  // namespace nox::sys
