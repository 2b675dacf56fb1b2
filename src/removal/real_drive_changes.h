// The changes of a real run: made through the platform layer on the very objects the walk
// checked, counted for the read-ahead, and the unhides and immunisations listed for the report.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "removal/boot_delete_driver.h"
#include "removal/drive_changes.h"

namespace nox {

class RealDriveChanges final : public DriveChanges {
 public:
  // `report` takes every removal's record, `log` the line of each file deleted or deferred.
  RealDriveChanges(RemovalReport& report, ZLogger& log) : report_(report), log_(log) {}

  void Prepare() override;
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
  void RecordRemoval(const RemovalRecord& record, bool logged) override;

  bool Exists(const std::wstring& path) const override;
  bool ChangedBefore(const std::wstring&) const override { return false; }
  bool WasUnhidden(const std::wstring&) const override { return false; }
  std::wstring CurrentPath(const std::wstring& path) const override { return path; }
  std::vector<PlannedAction> Actions() const override;

 private:
  void ListDone(PlannedActionType type, const std::wstring& path, std::string_view reason);

  RemovalReport& report_;
  ZLogger& log_;
  BootDeleteDriver boot_driver_;
  // Changes are made on the worker thread and, for the window's removal services, on its own.
  mutable std::mutex mutex_;
  std::vector<PlannedAction> done_;
};

}  // namespace nox
