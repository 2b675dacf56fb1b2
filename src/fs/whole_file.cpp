#include "fs/whole_file.h"

#include "sys/files.h"

namespace nox {

Status WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  const std::wstring temporary = path + L".tmp";
  {
    sys::File file = sys::File::Open(temporary, sys::FileAccess::kWrite, sys::kShareNone, sys::FileDisposition::kCreateAlways);
    if (!file.IsOpen()) return kFail;
    if (Failed(file.Write(bytes.data(), bytes.size())) || Failed(file.Flush())) {
      file.Close();
      static_cast<void>(sys::RemoveFile(temporary));
      return kFail;
    }
  }
  if (Failed(sys::MoveFileTo(temporary, path, true))) {
    static_cast<void>(sys::RemoveFile(temporary));
    return kFail;
  }
  return kOk;
}

}  // namespace nox
