// The rescue tool's service image path is written by another product or by anyone with
// access to the registry: whatever type and data it holds, the folder lookup must cope.
// The value goes through the real registry store, kept in memory for the run so that no
// store on this system is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "repair/rescue_tool.h"
#include "sys/registry.h"
#include "sys/status.h"

namespace {

constexpr std::uint32_t kValueTypes[] = {nox::sys::kRegSz, nox::sys::kRegExpandSz, nox::sys::kRegMultiSz,
                                         nox::sys::kRegBinary, nox::sys::kRegDword, nox::sys::kRegNone};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("NOXWATCH_REGISTRY", ":memory:", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint32_t type = input.PickValueInArray(kValueTypes);
  const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

  nox::sys::RegistryKey key;
  if (nox::Failed(nox::sys::RegistryKey::Create(nox::sys::RegistryRoot::kLocalMachine, nox::kRescueServiceKey, &key)) ||
      nox::Failed(key.SetValue(nox::kRescueImagePathValue, type, bytes))) {
    std::abort();  // the store in memory cannot fail, so the lookup below would prove nothing
  }
  std::wstring folder;
  static_cast<void>(nox::FindRescueToolFolder(&folder));
  return 0;
}
