#include "qguid.h"

#include <gtest/gtest.h>

TEST(QGuid, MemoryLayoutIsWindowsOne)
{
    constexpr QGuid g("{5493647E-DB2F-4354-BB97-C88B2E47C5F2}");
    const uint8_t expected[16] = {0x7E, 0x64, 0x93, 0x54, 0x2F, 0xDB, 0x54, 0x43,
                                  0xBB, 0x97, 0xC8, 0x8B, 0x2E, 0x47, 0xC5, 0xF2};
    uint8_t bytes[16];
    g.toBytes(bytes);
    EXPECT_EQ(0, memcmp(bytes, expected, 16));
    EXPECT_EQ(QGuid::fromBytes(expected), g);
    EXPECT_EQ(g.toString(), QStringLiteral("{5493647e-db2f-4354-bb97-c88b2e47c5f2}"));
}

TEST(QGuid, MalformedTextGivesNull)
{
    for (const char* text : {"", "{5493647E-DB2F-4354-BB97-C88B2E47C5F}", "5493647E-DB2F-4354-BB97-C88B2E47C5F2}",
                             "{5493647EDB2F-4354-BB97-C88B2E47C5F2}", "{5493647E-DB2F-4354-BB97-C88B2E47C5FG}",
                             "{5493647E-DB2F-4354-BB97-C88B2E47C5F2}x"})
        EXPECT_TRUE(QGuid::parse(text).isNull()) << text;
    EXPECT_FALSE(QGuid::parse("5493647e-db2f-4354-bb97-c88b2e47c5f2").isNull());
    EXPECT_TRUE(QGuid::fromBytes(QByteArray(15, 'x')).isNull());
}
