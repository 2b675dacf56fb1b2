#include "fs/known_path_list.h"

#include "detect/signature_resources.h"
#include "fs/path_macros.h"
#include "sys/codepage.h"
#include "sys/resources.h"

namespace nox {
namespace {

// The fixed buffer the expansion writes into (MAX_PATH), terminator included.
constexpr std::size_t kExpansionCapacity = 260;

// The path a value names: its expansion when it starts with a macro that expands, else the
// value itself. Empty when neither is rooted at a drive ("X:\"), which the list then skips.
std::wstring UsablePath(const std::string& value) {
  const std::wstring raw = sys::AnsiToWide(value);
  std::wstring expanded;
  if (!raw.empty() && raw[0] == L'%' && Failed(ExpandPathMacros(raw, &expanded, kExpansionCapacity))) {
    expanded.clear();
  }
  std::wstring used = expanded.empty() ? raw : expanded;
  if (used.find(L":\\") == std::wstring::npos) used.clear();
  return used;
}

}  // namespace

Status KnownPathList::Load() {
  const std::span<const std::uint8_t> resource =
      sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kKnownPathResourceId);
  if (resource.empty()) return kFail;
  return LoadFrom(resource);
}

Status KnownPathList::LoadFrom(std::span<const std::uint8_t> resource) {
  paths_.clear();
  std::vector<std::uint8_t> payload;
  if (!DescrambleResource(resource, &payload)) return kFail;
  const std::vector<std::string> values = ParseKnownPathValues(payload);
  for (const std::string& value : values) {
    std::wstring path = UsablePath(value);
    if (!path.empty()) paths_.push_back(std::move(path));
  }
  // A list that decodes is sound even when none of its entries expands here: without a
  // Windows installation (Linux without a mapped one) there is nothing of it to delete.
  return values.empty() ? kFail : kOk;
}

}  // namespace nox
