// The Delphi Induc repair of one installation, and of every installation the registry lists.
#include "repair/delphi_repair.h"

#include "detect/threat_kind.h"
#include "fs/file_verdicts.h"
#include "repair/system_repair.h"
#include "sys/files.h"
#include "sys/prompts.h"
#include "sys/registry.h"
#include "text/catalogue.h"

namespace nox {
namespace {

// The installation folder named by one of the keys; false when the key, the value or a
// usable folder text is missing.
bool ReadInstallationFolder(const wchar_t* key_name, std::wstring* folder) {
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, key_name, false, &key))) return false;
  sys::RegistryValue value;
  if (Failed(key.QueryValue(kDelphiRootDirValue, &value))) return false;
  if (value.type != sys::kRegSz && value.type != sys::kRegExpandSz) return false;
  if (value.data.size() > kDelphiRootDirMaxBytes) return false;
  *folder = sys::DecodeRegistryString(value.data);
  return true;
}

// Moves `replacement` onto the unit in use after removing the infected unit.
bool ReplaceUnitInUse(ScanContext& context, const std::wstring& unit, const std::wstring& replacement) {
  // A unit that stays (deferred, say) makes the move below fail.
  static_cast<void>(context.removal.Remove({unit, kKindInduc, Occasion::kNamed}));
  if (Failed(context.changes.MoveFile(replacement, unit, "clean copy of the unit"))) return false;
  ++context.tally.repaired;
  return true;
}

}  // namespace

DelphiRepairStatus RepairDelphiInstallation(ScanContext& context, std::wstring root, std::uint32_t compile_limit_ms) {
  if (!root.empty() && root.back() == L'\\') root.pop_back();
  const std::wstring unit = root + kDelphiUnitInUse;
  if (!IsInducInfectedFile(unit)) return DelphiRepairStatus::kClean;

  DelphiRepairStatus result = DelphiRepairStatus::kNothingFound;
  const std::wstring backup = root + kDelphiUnitBackup;
  if (!sys::PathExists(backup)) {
    result = DelphiRepairStatus::kClean;
  } else if (!IsInducInfectedFile(backup) && ReplaceUnitInUse(context, unit, backup)) {
    return DelphiRepairStatus::kInducRemoved;
  }

  const std::wstring source = root + kDelphiUnitSource;
  const std::wstring compiler = root + kDelphiCompiler;
  if (!sys::PathExists(source) || !sys::PathExists(compiler)) {
    sys::ShowPrompt(text::Text(kDelphiSourceMissingText), text::Text(kDelphiWarningCaption), sys::kPromptOk);
    return result;
  }
  if (IsInducInfectedFile(source)) {
    sys::ShowPrompt(text::Text(kDelphiSourceInfectedText), text::Text(kDelphiWarningCaption), sys::kPromptOk);
    // Whatever became of it, the compilation below and the test of its output decide the repair.
    static_cast<void>(context.removal.Remove({source, kKindInduc, Occasion::kNamed}));
  }

  // The compiler writes its unit into the installation (a dry run runs none). It is a program
  // started with its arguments, never through a command interpreter. Only the output of a
  // compilation that finished well counts, and never an infected one: the virus compiles its
  // own unit at this very place.
  std::uint32_t exit_code = 0;
  const Status compiled_now = context.changes.RunCompiler(compiler, {source}, compile_limit_ms, &exit_code);
  if (Failed(compiled_now) || exit_code != 0) return result;
  const std::wstring compiled = root + kDelphiCompiledUnit;
  if (sys::PathExists(compiled) && !IsInducInfectedFile(compiled) && ReplaceUnitInUse(context, unit, compiled)) {
    return DelphiRepairStatus::kInducRemoved;
  }
  return result;
}

Status SystemRepair::RepairDelphi() {
  for (const wchar_t* key_name : kDelphiInstallationKeys) {
    std::wstring folder;
    if (ReadInstallationFolder(key_name, &folder)) context_.delphi_status = RepairDelphiInstallation(context_, folder);
  }
  return kOk;
}

}  // namespace nox
