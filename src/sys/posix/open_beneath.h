// The quick way to open a file for reading: one name relative to the listing of its folder,
// or one walk beneath the drive's root, instead of a resolution, a containment check and an
// open, each walking the whole path again.
#pragma once

#include <cstdint>
#include <string>

namespace nox::sys::posix {

// Opens the existing file at drive path `path` for reading when the path resolves exactly as
// spelt, its last component is a regular file (no link, folder, pipe or device) and no step
// leads out of the drive. -1 whenever any of that does not hold: ResolveHostPath and OpenHostFile then decide,
// since they also find names spelt in another case, follow links whose targets stay inside
// and give the error a caller expects.
// `size`, when given, receives the file's size.
int OpenExistingBeneathDrive(const std::wstring& path, std::uint64_t* size);

}  // namespace nox::sys::posix
