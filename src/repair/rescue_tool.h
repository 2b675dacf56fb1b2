// The vendor's rescue tool, a separate product installed beside this program: the names this
// program relies on (its service, programs and files) and the lookup of its folder. The tool is
// never talked to; its folder holds our log, and its programs are started or looked for.
#pragma once

#include <cstddef>
#include <string>

#include "sys/status.h"

namespace nox {

// The tool's service entry; its image path names the folder the tool lives in.
inline constexpr wchar_t kRescueServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Vardenic Ostrelle Service";
inline constexpr wchar_t kRescueImagePathValue[] = L"ImagePath";
inline constexpr std::size_t kRescueImagePathMaxBytes = 512;

// The security program (started with no parameters) and its service process.
inline constexpr wchar_t kRescueSecurityProgram[] = L"TarnGUI.exe";
inline constexpr wchar_t kRescueSecurityProcess[] = L"TarnSvc.exe";
// The wizard, started hidden with its parameters; not when a process of that name runs.
inline constexpr wchar_t kRescueWizardProgram[] = L"halcwiz.exe";
inline constexpr wchar_t kRescueWizardParameters[] = L"?quiet";
// The files that install the tool, downloaded into Program Files\Vardenic\QELD.
inline constexpr wchar_t kRescueInstallFolder[] = L"Vardenic\\QELD";
inline constexpr const wchar_t* kRescueInstallFiles[] = {L"halcwiz.exe", L"halccore.dll", L"cobrix.exe"};

// The folder of the tool's service image: the ImagePath value without its last component
// (a quoted image path with arguments counts up to its closing quote). Empties *folder first;
// fails when the tool is not installed (the registry's status) or its value is unusable: not
// text, longer than kRescueImagePathMaxBytes, or without a folder part.
Status FindRescueToolFolder(std::wstring* folder);

// The folder the process's log belongs in: the rescue tool's folder when its service names
// one, else the program's folder when it may hold the program's files
// (sys/program_folder_state.h); fails (and leaves it empty) when neither can be had.
Status FindLogFolder(std::wstring* folder);

}  // namespace nox
