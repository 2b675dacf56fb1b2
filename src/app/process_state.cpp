#include "app/process_state.h"

namespace nox::app {

ProcessState g_state;

}  // namespace nox::app
