#include "removal/drive_changes.h"

#include "removal/planned_drive_changes.h"
#include "removal/real_drive_changes.h"

namespace nox {

std::unique_ptr<DriveChanges> MakeDriveChanges(ChangeMode mode, RemovalReport& report, ZLogger& log) {
  if (mode == ChangeMode::kPlan) return std::make_unique<PlannedDriveChanges>();
  return std::make_unique<RealDriveChanges>(report, log);
}

}  // namespace nox
