// The release signature check with the platform's crypto, on build stand-ins signed at build
// time by the tests' own release key and by another key.
#include "sys/signature_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/signed_download.h"
#include "update/update_fixture.h"

namespace nox::update {
namespace {

using test_support::CarrierBytes;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ReleaseSignatureTest, OnlyTheReleaseKeysSignatureOfTheSameBytesVerifies) {
  const std::vector<std::uint8_t> key(ReleasePublicKey().begin(), ReleasePublicKey().end());
  ASSERT_FALSE(key.empty());
  const std::vector<std::uint8_t> file = Bytes(CarrierBytes(L"0908214"));
  const std::vector<std::uint8_t> signature = Bytes(CarrierBytes(L"0908214", L".sig"));
  ASSERT_EQ(signature.size(), 256u);
  std::vector<std::uint8_t> tampered = file;
  tampered[tampered.size() / 2] ^= 1;
  std::vector<std::uint8_t> broken_signature = signature;
  broken_signature[0] ^= 0x80;
  const std::vector<std::uint8_t> short_signature(signature.begin(), signature.end() - 1);
  const std::vector<std::uint8_t> broken_key(key.begin(), key.end() - 10);
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& key;
    const std::vector<std::uint8_t>& data;
    std::vector<std::uint8_t> signature;
    bool valid;
  } cases[] = {
      {"signed", key, file, signature, true},
      {"other key", key, file, Bytes(CarrierBytes(L"0908214", L".othersig")), false},
      {"another file's signature", key, file, Bytes(CarrierBytes(L"0908213", L".sig")), false},
      {"tampered file", key, tampered, signature, false},
      {"tampered signature", key, file, broken_signature, false},
      {"short signature", key, file, short_signature, false},
      {"no signature", key, file, {}, false},
      {"broken key", broken_key, file, signature, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Succeeded(sys::VerifyRsaSha256Signature(c.key, c.data, c.signature)), c.valid) << c.name;
  }
}

TEST(ReleaseSignatureTest, FilesAreCheckedAgainstTheBuiltInKey) {
  test::TempFolder folder;
  const std::wstring file = folder / L"new.exe";
  ASSERT_TRUE(test::WriteTestFile(file, CarrierBytes(L"0908214")));
  ASSERT_TRUE(test::WriteTestFile(file + L".sig", CarrierBytes(L"0908214", L".sig")));
  ASSERT_TRUE(test::WriteTestFile(file + L".othersig", CarrierBytes(L"0908214", L".othersig")));
  EXPECT_TRUE(HasReleaseSignature(file, file + L".sig"));
  EXPECT_FALSE(HasReleaseSignature(file, file + L".othersig"));
  EXPECT_FALSE(HasReleaseSignature(file, folder / L"missing.sig"));
}

}  // namespace
}  // namespace nox::update
