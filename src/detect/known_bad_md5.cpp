#include "detect/known_bad_md5.h"

#include <algorithm>
#include <array>

#include "sys/path_rules.h"

namespace nox {
namespace {

constexpr std::array<std::wstring_view, 19> kBuiltInValues = {
    L"01d8f359dcfdd8487ea4b53e6af32d8a", L"0547f07c36cafd4cfcab4de4322a2330", L"06c80f37650cdac5ee82d16610f53fd3",
    L"1733d50e6fec5c14be9dffda85a2b125", L"188f5327e87e3ef539b8cf4661482166", L"1957422249ada1ed124eae024551181f",
    L"33206a7d7aa2a8be4a6b9716eeb22045", L"3ebc28a9280bcf9e6f00e4db583ddfff", L"4349c67c4ccb04f2936910ae69e5f96e",
    L"9955f1cc45f535c79c233e689210903a", L"a2bc72fc9f5fbc9b94144960add682fd", L"a317a77b4b837d28de116e0326874e58",
    L"ab6e5646fac9099560c6933d9dfa8539", L"bee4128f26c642a79869e89bf5ad465e", L"cb210d8c111056ceb37080146833be47",
    L"cc88908079352daed78e59d220b9203c", L"e7fa478306d0c62602bbc94575ba9f9c", L"eee17bb4f5fb4fc13416c61688a12395",
    L"f4ae0213c084bc82b4c88e652c49b299",
};

}  // namespace

KnownBadMd5List::KnownBadMd5List() : values_(kBuiltInValues.begin(), kBuiltInValues.end()) {}

bool KnownBadMd5List::IsKnownBadMd5(std::wstring_view md5) const {
  return std::any_of(values_.begin(), values_.end(), [md5](const std::wstring& v) { return EqualsNoCase(v, md5); });
}

void KnownBadMd5List::Add(std::wstring_view md5) { values_.emplace_back(md5); }

}  // namespace nox
