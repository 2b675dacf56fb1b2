// Detections over a file named by its path: the file is read here, within the bounds the
// detection sets, and the verdict is the detection's own over the bytes read
// (detect/pe_image.h, detect/induc_detection.h).
#pragma once

#include <string>

namespace nox {

// True when the file can be read and its headers pass PeHeaderOffset and HasPeSignature.
bool IsPeImage(const std::wstring& path);

// True when the file can be read (also when it is held open without sharing), has at least
// kInducSmallestFile bytes and passes IsInducInfected.
bool IsInducInfectedFile(const std::wstring& path);

}  // namespace nox
