// A stand-in for the kernel's services, for the boot-time deletion logic that the Windows
// kernel driver runs: a kernel driver cannot be loaded here, so its calls are answered from
// memory. Files are entries of a table; every call is recorded in order. The Linux cleaner's
// services are tested against the real store and real files instead.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/kernel_services.h"
#include "driver/object_path.h"

namespace nox::driver::test {

class FakeKernelServices final : public KernelServices {
 public:
  struct File {
    // Statuses the next opens give, one per open; an empty queue opens the file.
    std::deque<NtStatus> open_results;
    NtStatus attributes_result = kStatusSuccess;
    std::uint32_t attributes = 0x27;  // read-only, hidden, system, archive
  };

  ~FakeKernelServices() {
    EXPECT_TRUE(blocks_.empty()) << "entries left allocated";
    EXPECT_TRUE(open_files_.empty()) << "files left open";
  }

  std::map<std::u16string, File> files;                               // by object path
  std::map<std::u16string, std::pair<std::uint32_t, std::vector<std::uint8_t>>> values;  // name -> type, data
  std::vector<std::string> calls;

  NtStatus QueryListValue(const char16_t* name, std::uint8_t* buffer, std::uint32_t size, std::uint32_t* length,
                          std::uint32_t* type) override {
    const auto it = values.find(name);
    if (it == values.end()) return kStatusObjectNameNotFound;
    *type = it->second.first;
    *length = static_cast<std::uint32_t>(std::min<std::size_t>(size, it->second.second.size()));
    std::memcpy(buffer, it->second.second.data(), *length);
    return kStatusSuccess;
  }
  NtStatus DeleteListValue(const char16_t* name) override {
    calls.push_back("delete value " + Narrow(name));
    return values.erase(name) == 1 ? kStatusSuccess : kStatusObjectNameNotFound;
  }
  NtStatus OpenForDelete(const ObjectPath& path, FileHandle* file) override {
    const std::u16string text(path.text(), path.length());
    calls.push_back("open " + Narrow(text));
    const auto it = files.find(text);
    if (it == files.end()) return kStatusObjectNameNotFound;
    if (!it->second.open_results.empty()) {
      const NtStatus result = it->second.open_results.front();
      it->second.open_results.pop_front();
      if (!NtSuccess(result)) return result;
    }
    *file = ++last_handle_;
    open_files_[*file] = text;
    return kStatusSuccess;
  }
  NtStatus SetNormalAttributes(FileHandle file) override {
    calls.push_back("normal attributes");
    File& held = files.at(open_files_.at(file));
    if (NtSuccess(held.attributes_result)) held.attributes = 0x80;
    return held.attributes_result;
  }
  NtStatus SetDeleteDisposition(FileHandle file) override {
    calls.push_back("delete disposition");
    doomed_.insert(open_files_.at(file));
    return kStatusSuccess;
  }
  void CloseFile(FileHandle file) override {
    calls.push_back("close");
    const std::u16string path = open_files_.at(file);
    open_files_.erase(file);
    if (doomed_.erase(path) == 1) files.erase(path);
  }
  void* Allocate(std::size_t size) override {
    void* block = ::operator new(size);
    blocks_.insert(block);
    return block;
  }
  void Free(void* block) override {
    EXPECT_EQ(blocks_.erase(block), 1u) << "freed a block not allocated";
    ::operator delete(block);
  }
  LockState AcquireListLock(EntryList list) override {
    EXPECT_FALSE(held_[static_cast<int>(list)]) << "list lock taken twice";
    held_[static_cast<int>(list)] = true;
    return 0;
  }
  void ReleaseListLock(EntryList list, LockState) override {
    EXPECT_TRUE(held_[static_cast<int>(list)]) << "list lock released without being held";
    held_[static_cast<int>(list)] = false;
  }

  static std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

 private:
  std::set<void*> blocks_;
  std::map<FileHandle, std::u16string> open_files_;
  std::set<std::u16string> doomed_;
  FileHandle last_handle_ = 0;
  bool held_[kEntryListCount] = {};
};

}  // namespace nox::driver::test
