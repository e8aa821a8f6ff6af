/*
 * Checks that embedded bytes are found by their full name, zero byte included, and that an unknown
 * name or one lacking its extension gives nothing.
 */
#include "platform/embedded.h"

#include <gtest/gtest.h>

#include <string>

TEST(Embedded, FindsFileBytesByRelativePath) {
  auto bytes = kavrin::FindEmbedded("sample.bin");
  const std::string expected = std::string("kavrin embedded\n") + '\0' + '\1' + '\2';
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(Embedded, UnknownNameIsEmpty) {
  EXPECT_TRUE(kavrin::FindEmbedded("missing.bin").empty());
  EXPECT_TRUE(kavrin::FindEmbedded("sample").empty());
}
