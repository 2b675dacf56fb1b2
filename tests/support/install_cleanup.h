// Undoes whatever install copy a test made: the install key's values, the shortcuts, the
// installed program and its folder, so that the next test starts on a machine without them.
#pragma once

namespace nox::test {

void RemoveInstallCopy();

}  // namespace nox::test
