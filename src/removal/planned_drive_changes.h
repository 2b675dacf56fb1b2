// The changes of a dry run: each recorded as an action, in order, and none made. The plan
// remembers what a real run would have removed, shown, immunised or renamed by then, so that
// the walk's later questions (is a path free for an immunisation, what is a folder called now)
// come out as in a real run, and a removal is foreseen by the same open a real one makes.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "removal/drive_changes.h"

namespace nox {

class PlannedDriveChanges final : public DriveChanges {
 public:
  void Prepare() override {}
  void BeginRequest() override;
  RemovalOutcome RemoveFile(const std::wstring& path, BackupRule rule, ThreatKind kind) override;
  void RemoveEmptiedFolder(const std::wstring& folder, ThreatKind kind) override;
  Status EndProcesses(const std::wstring& path, ThreatKind kind) override;
  Status Unhide(const std::wstring& path, std::string_view reason) override;
  Status RenameFolder(std::wstring* folder, const std::wstring& name, std::string_view reason) override;
  Status MoveFile(const std::wstring& from, const std::wstring& to, std::string_view reason) override;
  Status Immunise(const std::wstring& path, std::string_view reason) override;
  Status DeleteRegistryValue(sys::RegistryRoot root, const std::wstring& subkey, const std::wstring& name,
                             ThreatKind kind, std::string_view reason) override;
  Status SetUsbWriteProtection(std::uint32_t value, int os_class) override;
  Status RunCompiler(const std::wstring& compiler, const std::vector<std::wstring>& arguments, std::uint32_t limit_ms,
                     std::uint32_t* exit_code) override;
  void RecordRemoval(const RemovalRecord&, bool) override {}

  // An immunisation planned at `path` is there; a removal planned there leaves nothing.
  bool Exists(const std::wstring& path) const override;
  bool ChangedBefore(const std::wstring& path) const override;
  bool WasUnhidden(const std::wstring& path) const override;
  std::wstring CurrentPath(const std::wstring& path) const override;
  std::vector<PlannedAction> Actions() const override;

 private:
  // Records the action under the names a real run would use by now.
  void Record(PlannedActionType type, const std::wstring& path, std::optional<ThreatKind> kind,
              std::string_view reason, const std::wstring& target = {});
  // A folder a real run renames from `present` to `planned` but that the drive keeps: the
  // actions recorded below it name it as `planned`.
  void AddRename(const std::wstring& present, const std::wstring& planned);
  std::wstring CurrentPathLocked(const std::wstring& path) const;
  // Whether one of `paths` (plain forms) names `path` as a real run would name it.
  bool ListsLocked(const std::vector<std::wstring>& paths, const std::wstring& path) const;

  // The removal services are called on the worker thread and on the window's.
  mutable std::mutex mutex_;
  std::vector<PlannedAction> actions_;
  std::vector<std::wstring> removed_;    // plain forms, as a real run would name them
  std::vector<std::wstring> unhidden_;   // plain forms, as a real run would name them
  std::vector<std::wstring> immunised_;  // plain forms, as a real run would name them
  std::vector<std::pair<std::wstring, std::wstring>> renames_;  // present and planned plain forms
};

}  // namespace nox
