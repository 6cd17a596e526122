/*
 * Checks the byte layout of the memory stream, its failed reads, and file streams over real,
 * missing and unsuitable paths.
 */
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace streamsTest {

TEST(Streams, MemoryStreamLittleEndianRoundTripAndShortReadRaises)
{
    TMemoryStream m;
    m.WriteByte(0x12);
    m.WriteWord(0x3456);
    m.WriteInteger(-2);
    // One byte, then a word and an integer with the low byte first: 1 + 2 + 4 = 7 bytes.
    EXPECT_EQ(m.Bytes(), std::string("\x12\x56\x34\xFE\xFF\xFF\xFF", 7));
    m.SetPosition(0);
    EXPECT_EQ(m.ReadByte(), 0x12);
    EXPECT_EQ(m.ReadWord(), 0x3456);
    EXPECT_EQ(m.ReadInteger(), -2);
    EXPECT_THROW(m.ReadByte(), EReadError);
    // Only two of the seven bytes remain, so reading three raises and must leave the position at
    // 5.
    m.SetPosition(5);
    EXPECT_THROW(m.ReadBytes(3), EReadError);
    EXPECT_THROW(m.ReadBytes(-1), EReadError);
    EXPECT_EQ(m.Position(), 5);
}

TEST(Streams, FileStreamWritesReadsAndReportsMissingFiles)
{
    const std::string dir = tometest::newScratchSubdir("streams").toStdString();
    {
        TFileStream f(dir + "/a.bin", TFileStream::fmCreate);
        f.WriteBytes("hello");
        EXPECT_EQ(f.Size(), 5);
    }
    TMemoryStream m;
    m.LoadFromFile(dir + "/a.bin");
    EXPECT_EQ(m.Bytes(), "hello");
    try {
        TFileStream f(dir + "/missing", TFileStream::fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
    }
    // A folder exists and POSIX lets it be opened for reading, yet it must be refused like a
    // missing file.
    EXPECT_THROW(TFileStream(dir, TFileStream::fmOpenRead), EFOpenError);
}

} // namespace streamsTest
