#include "clean/shortcut_lures.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "clean/worm_hidden.h"
#include "detect/shell_link.h"
#include "detect/shortcut_lure.h"
#include "detect/threat_kind.h"
#include "fs/file_verdicts.h"
#include "fs/verbatim_path.h"
#include "removal/immunisation.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

constexpr std::wstring_view kLinkExtension = L".lnk";

// The link's bytes, when it is a regular file no larger than any link a user makes.
bool ReadLinkFile(const std::wstring& path, std::vector<std::uint8_t>* bytes) {
  std::uint64_t size = 0;
  sys::File file =
      sys::File::OpenToRead(ReachablePath(path), sys::kShareRead | sys::kShareWrite | sys::kShareDelete, &size);
  if (!file.IsOpen() || size > kLargestShellLink) return false;
  bytes->resize(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  return Succeeded(sys::ReadFull(file, *bytes, &filled)) && filled == bytes->size();
}

// What one lure works on: its drive's root ("E:\"), its own folder, and where it starts.
struct Lure {
  const std::wstring& path;
  std::wstring root;
  std::wstring folder;
  std::wstring original;  // the item named like the link, without its extension
  std::vector<std::wstring> bases;  // where its words are looked for, in order
};

// `on_drive` (from PathOnDrive) as a full path below `base`, or from the root when rooted;
// resolved as Windows resolves it, so never above the root.
std::optional<std::wstring> Resolve(const Lure& lure, const std::wstring& base, const std::wstring& on_drive) {
  if (on_drive.empty()) return std::nullopt;
  const std::wstring joined =
      IsPathSeparator(on_drive.front()) ? lure.root + on_drive.substr(1) : JoinPath(base, on_drive);
  DrivePath parsed;
  if (!ParseDrivePath(joined, &parsed) || parsed.components.empty()) return std::nullopt;
  return FormatDrivePath(parsed);
}

// The entry at `path`, unless it is absent, a link, or gone for the rest of a dry run.
std::optional<std::uint32_t> EntryAttributes(const ScanContext& context, const std::wstring& path) {
  const std::uint32_t attributes = sys::GetAttributes(ReachablePath(path));
  if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrReparsePoint) != 0) return std::nullopt;
  if (context.changes.ChangedBefore(path)) return std::nullopt;
  return attributes;
}

// The first entry that `on_drive` names from the lure's bases.
std::optional<std::wstring> FindNamed(const ScanContext& context, const Lure& lure, const std::wstring& on_drive) {
  for (const std::wstring& base : lure.bases) {
    const std::optional<std::wstring> path = Resolve(lure, base, on_drive);
    if (path && EntryAttributes(context, *path)) return path;
  }
  return std::nullopt;
}

bool IsPayloadFile(const ScanContext& context, const Lure& lure, const std::wstring& path, bool* program) {
  const std::optional<std::uint32_t> attributes = EntryAttributes(context, path);
  if (!attributes || (*attributes & sys::kAttrDirectory) != 0) return false;
  if (EqualsNoCase(path, lure.path) || EqualsNoCase(path, lure.original)) return false;
  *program = IsPeImage(ReachablePath(path));
  return *program || NamesScript(FileNamePart(path));
}

// The link's target on its own drive: its relative path from its folder, or a stored path
// spelt with this drive's letter.
std::vector<std::wstring> TargetsOnDrive(const ScanContext& context, const Lure& lure, const ShellLink& link) {
  const wchar_t letter = lure.root[0];
  std::vector<std::wstring> targets;
  if (const std::wstring relative = PathOnDrive(link.relative_path, letter); !relative.empty()) {
    if (const auto path = Resolve(lure, lure.folder, relative); path && EntryAttributes(context, *path)) {
      targets.push_back(*path);
    }
  }
  for (const std::wstring* stored : {&link.local_path, &link.id_list_path}) {
    if (DriveLetterOf(*stored) != letter) continue;
    if (const auto path = Resolve(lure, lure.folder, PathOnDrive(*stored, letter)); path && EntryAttributes(context, *path)) {
      targets.push_back(*path);
    }
  }
  return targets;
}

}  // namespace

bool NamesShortcut(std::wstring_view name) {
  return name.size() > kLinkExtension.size() &&
         EqualsNoCase(name.substr(name.size() - kLinkExtension.size()), kLinkExtension);
}

bool CheckShortcut(ScanContext& context, const std::wstring& path) {
  const wchar_t letter = DriveLetterOf(path);
  if (letter == 0 || !NamesShortcut(path) || context.changes.ChangedBefore(path)) return false;
  std::vector<std::uint8_t> bytes;
  ShellLink link;
  if (!ReadLinkFile(path, &bytes) || Failed(ReadShellLink(bytes, &link))) return false;

  Lure lure{path, std::wstring(1, letter) + L":\\", std::wstring(ParentPart(PlainFormOf(path))),
            std::wstring(PlainFormOf(path).substr(0, PlainFormOf(path).size() - kLinkExtension.size())), {}};
  lure.bases.push_back(lure.folder);
  if (const std::wstring working = PathOnDrive(link.working_folder, letter); !working.empty()) {
    if (const auto folder = Resolve(lure, lure.folder, working)) lure.bases.push_back(*folder);
  }
  lure.bases.push_back(lure.root);

  std::vector<std::wstring> payloads;
  std::vector<bool> programs;
  bool program = false;
  for (const std::wstring& target : TargetsOnDrive(context, lure, link)) {
    if (IsPayloadFile(context, lure, target, &program)) {
      payloads.push_back(target);
      programs.push_back(program);
    }
  }
  if (payloads.empty() && !StartsInterpreterWithArguments(link)) return false;

  std::vector<std::wstring> originals{lure.original};
  for (const std::wstring& word : ArgumentPaths(link.arguments, letter)) {
    const std::optional<std::wstring> named = FindNamed(context, lure, word);
    if (!named) continue;
    if (IsPayloadFile(context, lure, *named, &program)) {
      payloads.push_back(*named);
      programs.push_back(program);
    } else {
      originals.push_back(*named);
    }
  }
  const std::wstring lure_path = ReachablePath(lure.path);
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    // Named twice, or by an earlier lure: gone already.
    if (!EntryAttributes(context, payloads[i])) continue;
    const std::wstring payload = ReachablePath(payloads[i]);
    // What became of it shows in the counters, the log and the report.
    static_cast<void>(context.removal.Remove(
        {payload, kKindShortcutPayload, Occasion::kFound, nullptr, programs[i], &lure_path}));
  }
  for (const std::wstring& original : originals) {
    if (!IsImmunisedFolder(ReachablePath(original))) ShowWormHidden(context, original, "hidden by a shortcut worm");
  }
  static_cast<void>(context.removal.Remove({lure_path, kKindShortcutLure, Occasion::kFound}));
  return true;
}

}  // namespace nox
