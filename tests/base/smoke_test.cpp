/*
 * Checks that writing at offset 8 of an empty memory file zero-fills the gap.
 */
#include <gtest/gtest.h>

#include "base/MyClasses.h"

TEST(MemFile, WritePastEndZeroFills) {
    TMemFile file;
    file.Seek(8);
    uint32_t value = 0x01020304;
    file.Write(&value, 4);
    ASSERT_EQ(file.Size(), 12);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(file.Data[i], 0);
}
