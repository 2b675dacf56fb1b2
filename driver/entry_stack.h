// An entry list: a stack of entries under its own spin lock, so that the reinitialisation pass
// and the image-load notification may use the lists from different threads. The newest entry
// comes off first.
#pragma once

#include "driver/boot_entry.h"
#include "driver/kernel_services.h"

namespace nox::driver {

class EntryStack {
 public:
  EntryStack(KernelServices& services, EntryList list) : services_(services), list_(list) {}
  EntryStack(const EntryStack&) = delete;
  EntryStack& operator=(const EntryStack&) = delete;

  void Push(BootEntry* entry);
  // The newest entry, taken off the list; null when the list is empty.
  BootEntry* Pop();

 private:
  KernelServices& services_;
  EntryList list_;
  BootEntry* top_ = nullptr;
};

}  // namespace nox::driver
