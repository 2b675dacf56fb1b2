// Every change a scan makes to a drive or the machine, and what the walks ask about the changes
// made so far. The walks, sweeps and repairs decide; they change nothing themselves and never
// ask whether this is a dry run. Two implementations stand behind this: one makes the changes
// (real_drive_changes.h), one records them as a dry run's plan and answers the walk's questions
// as a real run's drive would answer them (planned_drive_changes.h). The controller picks one
// when it is made, for the life of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detect/threat_kind.h"
#include "log/logger.h"
#include "removal/boot_delete.h"
#include "removal/planned_action.h"
#include "removal/removal_record.h"
#include "removal/removal_report.h"
#include "sys/registry.h"
#include "sys/status.h"

namespace nox {

// How a scan treats its drives: it changes them, or it plans what it would change.
enum class ChangeMode { kMake, kPlan };

class DriveChanges {
 public:
  virtual ~DriveChanges() = default;

  // Once, before the first request: a real run writes the boot driver's file beside the
  // program, which a deferred deletion needs (the file goes again with the object).
  virtual void Prepare() = 0;
  // Before each request: a real run prunes the backups of earlier scans past their age and
  // budget; a plan forgets the last request's actions.
  virtual void BeginRequest() = 0;

  // The removal of the file at `path`: backed up under `rule` (its record naming `kind`), then
  // deleted now or at the next start (RemoveNowOrAtReboot's outcomes).
  virtual RemovalOutcome RemoveFile(const std::wstring& path, BackupRule rule, ThreatKind kind) = 0;
  // A folder a tree removal emptied, as listed; never a drive root.
  virtual void RemoveEmptiedFolder(const std::wstring& folder, ThreatKind kind) = 0;
  // Ends the processes that run `path` (a full path, or a bare image name): kFalse when none
  // was found (KillProcessByPath's statuses).
  virtual Status EndProcesses(const std::wstring& path, ThreatKind kind) = 0;
  // Makes `path` (a drive path as listed) visible, with normal attributes. kOk once done.
  virtual Status Unhide(const std::wstring& path, std::string_view reason) = 0;
  // Gives the folder at `*folder` (as listed) the name `name` (a sibling path): kOk. When the
  // name is taken, usually by the folder a worm copied, the folder moves aside to `name` with
  // a tick-count suffix: kFail. Afterwards `*folder` is where the walk goes on: `name`, except
  // in a plan whose free name leaves the folder where it stands (CurrentPath names it `name`).
  virtual Status RenameFolder(std::wstring* folder, const std::wstring& name, std::string_view reason) = 0;
  // Moves the file `from` onto `to`, which must be free. kOk once moved.
  virtual Status MoveFile(const std::wstring& from, const std::wstring& to, std::string_view reason) = 0;
  // Makes `path` an immunisation folder. kFail when something stands there.
  virtual Status Immunise(const std::wstring& path, std::string_view reason) = 0;
  // Deletes the value `name` of `subkey`. kOk once deleted; kFail when it is not there.
  virtual Status DeleteRegistryValue(sys::RegistryRoot root, const std::wstring& subkey, const std::wstring& name,
                                     ThreatKind kind, std::string_view reason) = 0;
  // Sets the write protection of USB drives plugged in from now on (1 protected, 0 normal),
  // as ApplyUsbReadOnly does. kOk once set; a plan, which sets nothing, kFalse where it would be
  // set, so that what the user is told does not claim the change.
  virtual Status SetUsbWriteProtection(std::uint32_t value, int os_class) = 0;
  // Runs a compiler that writes its output into an installation: kOk with its exit code once it
  // ran to its end within `limit_ms`. A plan runs nothing: kFail.
  virtual Status RunCompiler(const std::wstring& compiler, const std::vector<std::wstring>& arguments,
                             std::uint32_t limit_ms, std::uint32_t* exit_code) = 0;
  // What became of a file found for removal: the report's record and, with `logged` and a file
  // deleted or deferred, the log's line. A plan's record is its actions.
  virtual void RecordRemoval(const RemovalRecord& record, bool logged) = 0;

  // Whether `path` is there now, as a real run would find it by this point.
  virtual bool Exists(const std::wstring& path) const = 0;
  // Whether the file listed at `path` would be gone by now (removed, or an immunisation in its
  // place) although the drive still shows it: only ever in a plan.
  virtual bool ChangedBefore(const std::wstring& path) const = 0;
  // Whether `path` would have been shown again already although the drive still shows it
  // hidden: only ever in a plan.
  virtual bool WasUnhidden(const std::wstring& path) const = 0;
  // The name a real run would have given `path` by now.
  virtual std::wstring CurrentPath(const std::wstring& path) const = 0;

  // A plan's actions, or the unhides and immunisations a real run made, in order, since the
  // request began.
  virtual std::vector<PlannedAction> Actions() const = 0;

  // Changes asked for so far, by any thread: equal before and after a step when that step
  // changed nothing on any drive. Every change above counts; a removal counts before it opens
  // its file, whatever comes of it.
  void CountChange() { changes_.fetch_add(1); }
  std::uint64_t ChangesAsked() const { return changes_.load(); }

 private:
  std::atomic<std::uint64_t> changes_{0};
};

// The implementation `mode` asks for; a real one fills `report` and `log`.
std::unique_ptr<DriveChanges> MakeDriveChanges(ChangeMode mode, RemovalReport& report, ZLogger& log);

}  // namespace nox
