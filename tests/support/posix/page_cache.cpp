/*
 * Asks the kernel which pages of a file it holds in memory, through a mapping and mincore. One
 * helper returns a flag for each page, and both the page count and the wait are built on it. The
 * wait polls until the first page of each file has been seen, or gives up after about 20 seconds
 * and reports the rest.
 */
#include "support/posix/page_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace nox::test {
namespace {

// Whether the cache holds each page of the file, read; empty when it cannot be told.
std::vector<bool> PagesHeld(const std::string& host_path) {
  std::vector<bool> held;
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return held;
  struct stat st{};
  // An empty file is left out because mmap refuses a length of 0. Its result is empty, like a
  // failure's, so the wait below never takes such a file as come in.
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A mapping reads nothing of the file until it is touched, and mincore touches nothing.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED) {
      // Rounded up, as mincore writes one byte for each page, a partly filled last one included:
      // with 4096-byte pages, 4097 bytes give (4097 + 4095) / 4096 = 2.
      std::vector<unsigned char> resident((size + page - 1) / page);
      if (mincore(mapped, size, resident.data()) == 0) {
        // Only the lowest bit tells whether the page is resident; the others have no defined
        // meaning.
        for (const unsigned char flags : resident) held.push_back((flags & 1) != 0);
      }
      munmap(mapped, size);
    }
  }
  close(fd);
  return held;
}

}  // namespace

bool EvictFromPageCache(const std::string& host_path) {
  const int fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Only pages written out can be dropped.
  const bool evicted = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return evicted;
}

std::size_t PagesInCache(const std::string& host_path) {
  const std::vector<bool> held = PagesHeld(host_path);
  return static_cast<std::size_t>(std::count(held.begin(), held.end(), true));
}

bool ComeIntoPageCache(const std::vector<std::string>& host_paths, std::vector<std::string>* missing) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> waiting = host_paths;
  for (;;) {
    // A file leaves the list once seen and is not looked at again.
    std::erase_if(waiting, [](const std::string& path) {
      const std::vector<bool> held = PagesHeld(path);
      return !held.empty() && held.front();
    });
    if (waiting.empty()) return true;
    // Checked after the poll, so that a file which came in during the last sleep still counts.
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  missing->insert(missing->end(), waiting.begin(), waiting.end());
  return false;
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  // The iterator's own descriptor is counted too, which cancels out when two counts are compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace nox::test
