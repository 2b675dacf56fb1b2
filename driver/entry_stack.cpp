// The locked entry stack.
#include "driver/entry_stack.h"

namespace nox::driver {

// Keeps a last-in, first-out list linked through the entries' own next field, so moving an entry
// allocates nothing, but an entry can be in one stack at a time.
void EntryStack::Push(BootEntry* entry) {
  const KernelServices::LockState state = services_.AcquireListLock(list_);
  entry->next = top_;
  top_ = entry;
  services_.ReleaseListLock(list_, state);
}

BootEntry* EntryStack::Pop() {
  const KernelServices::LockState state = services_.AcquireListLock(list_);
  BootEntry* entry = top_;
  if (entry != nullptr) {
    top_ = entry->next;
    entry->next = nullptr;
  }
  services_.ReleaseListLock(list_, state);
  return entry;
}

}  // namespace nox::driver
