// The Delphi Induc repair: finds the Delphi 4 to 7 installations through their RootDir values,
// tests each one's run-time unit SysConst.dcu, and repairs an infected one from the backup the
// virus leaves or by compiling the unit again with the installation's own compiler.
// SystemRepair::RepairDelphi (repair/system_repair.h) runs it over every installation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "removal/delphi_repair_status.h"
#include "removal/scan_context.h"

namespace nox {

// The installations' keys under HKEY_LOCAL_MACHINE, in the order they are repaired: the last
// installation found decides the scan's Delphi status.
inline constexpr const wchar_t* kDelphiInstallationKeys[] = {
    L"SOFTWARE\\Borland\\Delphi\\4.0", L"SOFTWARE\\Borland\\Delphi\\5.0",
    L"SOFTWARE\\Borland\\Delphi\\6.0", L"SOFTWARE\\Borland\\Delphi\\7.0"};
inline constexpr wchar_t kDelphiRootDirValue[] = L"RootDir";
// The installation folder is read into 260 bytes; a longer value names no installation.
inline constexpr std::size_t kDelphiRootDirMaxBytes = 260;

// The installation's files, relative to its folder.
inline constexpr wchar_t kDelphiUnitInUse[] = L"\\Lib\\SysConst.dcu";
inline constexpr wchar_t kDelphiUnitBackup[] = L"\\Lib\\SysConst.Bak";
inline constexpr wchar_t kDelphiUnitSource[] = L"\\Source\\Rtl\\Sys\\SysConst.pas";
inline constexpr wchar_t kDelphiCompiler[] = L"\\Bin\\DCC32.EXE";
inline constexpr wchar_t kDelphiCompiledUnit[] = L"\\Source\\Rtl\\Sys\\SysConst.dcu";

// The two warnings about the unit's source, captioned kDelphiWarningCaption: their keys in
// the catalogue.
inline constexpr char kDelphiWarningCaption[] = "delphi.warning_caption";
inline constexpr char kDelphiSourceMissingText[] = "delphi.source_missing";
inline constexpr char kDelphiSourceInfectedText[] = "delphi.source_infected";

// How long the compiler may take for the one unit. A compiler still running then is ended,
// and whatever it left is not used: a half-written unit must not replace the unit in use.
inline constexpr std::uint32_t kDelphiCompileTimeLimitMs = 60000;

// Repairs the installation in `root` (one trailing backslash allowed), removing what it
// replaces through the context's removal (kKindInduc) and counting a repair. kInducRemoved when the unit in use was infected and is now replaced; kClean
// when the unit in use is not infected, or is infected without a backup and could not be
// compiled again; kNothingFound when it is infected, a backup is present, and neither the
// backup nor a new compilation replaced it.
DelphiRepairStatus RepairDelphiInstallation(ScanContext& context, std::wstring root,
                                            std::uint32_t compile_limit_ms = kDelphiCompileTimeLimitMs);

}  // namespace nox
