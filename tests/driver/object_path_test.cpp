// The object path under which a listed file is opened, and the listed paths refused.
#include "driver/object_path.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/supported_kernel.h"

namespace nox::driver {
namespace {

TEST(ObjectPathTest, FormsAndRefusals) {
  const struct {
    std::u16string listed;
    std::u16string opened;  // empty: refused
  } cases[] = {
      {u"C:\\a.exe", u"\\??\\C:\\a.exe"},
      {u"e:\\dir\\b.exe", u"\\??\\e:\\dir\\b.exe"},
      {u"\\??\\E:\\b.exe", u"\\??\\E:\\b.exe"},
      {u"\\global??\\E:\\b.exe", u"\\global??\\E:\\b.exe"},
      {u"\\SystemRoot\\system32\\a.exe", u"\\SystemRoot\\system32\\a.exe"},
      {u"\\SYSTEMROOT\\a.exe", u"\\SYSTEMROOT\\a.exe"},
      {u"E:\\aux.exe.", u"\\??\\E:\\aux.exe."},
      {u"E:\\..\\x.exe", u""},
      {u"E:\\dir\\.\\x.exe", u""},
      {u"E:\\dir\\\\x.exe", u""},
      {u"E:\\dir/../x.exe", u""},
      {u"E:x.exe", u""},
      {u"\\\\server\\share\\x.exe", u""},
      {u"\\??\\UNC\\server\\share\\x.exe", u""},
      {u"\\SystemRootX\\a.exe", u""},
      {u"relative\\x.exe", u""},
      {u"", u""},
      {u"E:\\" + std::u16string(504, u'a'), u"\\??\\E:\\" + std::u16string(504, u'a')},
      {u"E:\\" + std::u16string(505, u'a'), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.listed.begin(), c.listed.end()));
    ObjectPath path;
    const NtStatus status = ObjectPath::Build(c.listed.c_str(), &path);
    if (c.opened.empty()) {
      EXPECT_EQ(status, kStatusObjectNameInvalid);
    } else {
      ASSERT_EQ(status, kStatusSuccess);
      EXPECT_EQ(std::u16string(path.text(), path.length()), c.opened);
      // The text must be ended by a NUL as well as counted, since the next test reads it as a
      // plain string.
      EXPECT_EQ(path.text()[path.length()], 0);
    }
  }
}

TEST(ObjectPathTest, NamesItsRoot) {
  ObjectPath path;
  ASSERT_EQ(ObjectPath::Build(u"e:\\dir\\b.exe", &path), kStatusSuccess);
  EXPECT_EQ(path.root(), ObjectPath::Root::kDrive);
  // The letter is given in upper case although the path was listed with e:, and the text itself
  // keeps the lower case.
  EXPECT_EQ(path.drive(), u'E');
  EXPECT_EQ(std::u16string(path.text() + path.root_length()), u"dir\\b.exe");
  ASSERT_EQ(ObjectPath::Build(u"\\SystemRoot\\system32\\a.exe", &path), kStatusSuccess);
  EXPECT_EQ(path.root(), ObjectPath::Root::kSystemRoot);
  EXPECT_EQ(std::u16string(path.text() + path.root_length()), u"system32\\a.exe");
}

TEST(SupportedKernelTest, EverySystemFromXpOn) {
  // Major and minor have to be judged together: 5.0 is refused and 5.1 accepted, yet 6.0 and 10.0
  // pass with a minor of 0.
  EXPECT_FALSE(IsSupportedKernel(5, 0));
  EXPECT_FALSE(IsSupportedKernel(4, 0));
  EXPECT_TRUE(IsSupportedKernel(5, 1));
  EXPECT_TRUE(IsSupportedKernel(5, 2));
  EXPECT_TRUE(IsSupportedKernel(6, 0));
  EXPECT_TRUE(IsSupportedKernel(6, 3));
  EXPECT_TRUE(IsSupportedKernel(10, 0));
}

}  // namespace
}  // namespace nox::driver
