/*
 * Pins the MD5 code to known digests and checks that its ways in agree: TMD5 with a string or an
 * array, MD5FileDigest, MD5Digest and a TMD5Context fed in pieces. The digestOf helpers turn
 * results into hex, so that they can be compared with each other, with literals and with the
 * output of md5sum. For TMD5 the input kind, the input and a 16-byte output buffer must be set
 * before ComputeDigest.
 */
#include "codecs/Desunit2.h"
#include "codecs/Md5unit.h"
#include "platform/Errors.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

namespace mD5Test {

namespace {

std::string digestOfString(const std::string& s)
{
    uint8_t out[16];
    TMD5 md5;
    md5.InputType = TSourceType::SourceString;
    md5.InputString = s;
    md5.OutputArray = out;
    md5.ComputeDigest();
    // The explicit length matters, since a digest may contain zero bytes.
    return MD5ToHex(std::string(reinterpret_cast<char*>(out), 16));
}

std::string digestOfArray(const std::string& s)
{
    uint8_t out[16];
    TMD5 md5;
    md5.InputType = TSourceType::SourceByteArray;
    md5.InputArray = reinterpret_cast<const uint8_t*>(s.data());
    // A bare pointer carries no length, so it is set here; in string mode ComputeDigest sets
    // InputLength itself.
    md5.InputLength = static_cast<int64_t>(s.size());
    md5.OutputArray = out;
    md5.ComputeDigest();
    return MD5ToHex(std::string(reinterpret_cast<char*>(out), 16));
}

std::string digestOfFile(const std::string& path)
{
    return MD5ToHex(MD5FileDigest(path));
}

std::string patternBytes(size_t n, unsigned seed = 7)
{
    std::string s(n, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 23 to 30 become the byte: the shift leaves nine bits and the cast keeps the lower
        // eight. The low bits of such a generator repeat after short periods, so they are left
        // out.
        s[i] = static_cast<char>(x >> 23);
    }
    return s;
}

std::string writeTemp(const std::string& name, const std::string& bytes)
{
    const QString dir = tometest::newScratchSubdir("md5");
    const QString path = dir + "/" + QString::fromStdString(name);
    tometest::writeFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return path.toStdString();
}

} // namespace

TEST(MD5, Rfc1321TestSuiteInStringAndArrayModes)
{
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestOfString(c.input), c.digest) << c.input;
        EXPECT_EQ(digestOfArray(c.input), c.digest) << c.input;
    }
}

TEST(MD5, PaddingBoundariesOf55_56And64Bytes)
{
    // 55 bytes fit one padded block; 56 and 64 need a second one.
    EXPECT_EQ(digestOfString(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    // Padding adds at least one marker byte and eight length bytes to the data: 55 + 9 = 64 fills
    // one block, while 56 + 9 = 65 spills over.
    EXPECT_EQ(digestOfString(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(digestOfString(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(MD5, StringModeKeepsZeroBytesAndSetsLength)
{
    TMD5 md5;
    uint8_t out[16];
    md5.InputType = TSourceType::SourceString;
    md5.InputString = std::string("a\0b", 3);
    md5.OutputArray = out;
    md5.ComputeDigest();
    EXPECT_EQ(md5.InputLength, 3);
    EXPECT_EQ(MD5ToHex(std::string(reinterpret_cast<char*>(out), 16)), digestOfArray(std::string("a\0b", 3)));
}

TEST(MD5, FileOf4096BytesEqualsSameBytesAsArray)
{
    const std::string bytes = patternBytes(4096);
    const std::string path = writeTemp("4096.bin", bytes);
    EXPECT_EQ(digestOfFile(path), digestOfArray(bytes));
    EXPECT_EQ(digestOfFile(writeTemp("empty.bin", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, LongArraysAndStringsEqualTheFileDigest)
{
    // Beyond a 4151-byte working buffer: digested in pieces.
    for (size_t n : {4151u, 4152u, 4160u, 8192u, 100000u, 1000003u}) {
        // The sizes take both sides of that limit, whole numbers of blocks such as 4160 = 65 x 64,
        // and 1000003, which leaves 3 bytes over.
        const std::string bytes = patternBytes(n, static_cast<unsigned>(n));
        const std::string path = writeTemp("long.bin", bytes);
        const std::string fileDigest = digestOfFile(path);
        EXPECT_EQ(digestOfArray(bytes), fileDigest) << n;
        EXPECT_EQ(digestOfString(bytes), fileDigest) << n;
    }
}

TEST(MD5, AgreesWithMd5sum)
{
    const QString tool = QStandardPaths::findExecutable("md5sum");
    if (tool.isEmpty())
        GTEST_SKIP() << "md5sum is not installed";
    for (size_t n : {0u, 1u, 63u, 65u, 4095u, 65536u, 65537u, 300001u}) {
        const std::string path = writeTemp("tool.bin", patternBytes(n, static_cast<unsigned>(n) + 3));
        QProcess p;
        p.start(tool, {QString::fromStdString(path)});
        ASSERT_TRUE(p.waitForFinished(30000));
        // md5sum prints the digest before the file name, so the first 32 characters are the digest
        // in hex.
        const std::string expected = p.readAllStandardOutput().left(32).toStdString();
        EXPECT_EQ(digestOfFile(path), expected) << n;
    }
}

TEST(MD5, ContextGivesTheSameDigestWhateverThePieces)
{
    const std::string bytes = patternBytes(1000);
    const std::string whole = MD5Digest(bytes);
    // 1000 = 15 x 64 + 40, so even pieces of 64 leave a rest for Final. Small pieces fill a block
    // over many calls, 65 runs past one, and 999 leaves a single byte for the second call.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 999u}) {
        TMD5Context ctx;
        for (size_t i = 0; i < bytes.size(); i += piece)
            ctx.Update(bytes.data() + i, std::min(piece, bytes.size() - i));
        uint8_t out[16];
        ctx.Final(out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), whole) << piece;
    }
}

TEST(MD5, MissingFileRaises)
{
    // A missing file must raise and not come back as the digest of empty input, which is a valid
    // value.
    EXPECT_THROW(MD5FileDigest(tometest::scratchDir().toStdString() + "/no/such/file.bin"), EFOpenError);
}

// The publishing client digests and enciphers in one unit: both components
// take the same source kinds.
TEST(MD5, SharesItsSourceKindsWithTheCiphers)
{
    const std::string text = "desafio";
    uint8_t digest[16];
    TMD5 md5;
    md5.InputType = TSourceType::SourceString;
    md5.InputString = text;
    md5.OutputArray = digest;
    md5.ComputeDigest();

    // The digest is two whole 8-byte DES blocks, so 16 bytes are enough for the output.
    std::string out(16, '\0');
    TDES des;
    // This assignment compiles only while both components share the type, so the build is part of
    // the check.
    des.InputType = md5.InputType;
    des.InputString = std::string(reinterpret_cast<const char*>(digest), 16);
    des.OutputArray = reinterpret_cast<uint8_t*>(out.data());
    des.SetKey("clave-de");
    des.Encipher(false);
    EXPECT_EQ(des.InputLength, 16);
    // Only a difference from the input is asked for, not a particular cipher text.
    EXPECT_NE(out, des.InputString);
}

} // namespace mD5Test
