// The controller's questions and notices, each named by what it asks, with its text and caption
// kept here, out of the scan's code. All go through the one prompt interface, sys/prompts.h,
// which the window front ends and the headless host answer.
#pragma once

namespace nox {

enum class ScanNotice {
  kProgramDamaged,   // the known-path list is unusable: the program must be downloaded again
  kReplugDrive,      // the write protection was lifted and takes effect once replugged
  kNoRemovableDrive,
  kReadOnlyLifted,   // the protection is lifted; the drive must be replugged before the scan
  kReadOnlyLiftPlanned,  // a dry run's plan lifts it: nothing changed, the re-plug awaited as after a lift
  kReadOnlyNotLifted,  // the protection could not be lifted (no right to): it stays in force
};

enum class ScanQuestion {
  kLiftReadOnlyBeforeScan,    // the drives are write-protected: lift it rather than only count?
  kLiftReadOnlyAfterFinding,  // threats were found on a write-protected drive and left there
};

void ShowScanNotice(ScanNotice notice);
// True when the user answered Yes.
bool AskScanQuestion(ScanQuestion question);

}  // namespace nox
