// The system's page cache as Linux tests see it: a file pushed out of it, and how much of a file
// it holds, so that a test can tell whether something had the file read without reading it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nox::test {

// Writes the file's pages out and drops them from the cache. False when that fails.
bool EvictFromPageCache(const std::string& host_path);
// The file's pages that the cache holds, read; 0 also when that cannot be told.
std::size_t PagesInCache(const std::string& host_path);
// Whether the first page of each of the files comes to be in the cache within a generous
// time, all together: what the system was asked to read comes in without anyone waiting on it.
// (How much more of each file comes in is the system's read-ahead window.) The files still out
// of the cache then are added to `missing`.
bool ComeIntoPageCache(const std::vector<std::string>& host_paths, std::vector<std::string>* missing);
// The descriptors this process holds open.
std::size_t OpenDescriptors();

}  // namespace nox::test
