/*
 * Checks the Blowfish and DES ciphers against published vectors, then the block modes, key and
 * vector rules, and the three kinds of source: byte array, string and file. Most cases go through
 * RunCipher, which fills in the cipher's fields, sets the key and makes one unchained call. Cases
 * that need in-place buffers, continued chains or untouched output set the fields themselves.
 * State such as the key, the vector and the chaining register lives in the cipher object, so a
 * continued call has to use the same object as the call before it.
 */
#include "codecs/Blowunit.h"
#include "codecs/Cryptcon.h"
#include "codecs/Desunit2.h"
#include "codecs/LZRW1.h"
#include "CodecTestUtil.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

namespace cryptoTest {

using codectest::BookText;
using codectest::FromHex;
using codectest::RandomBytes;
using codectest::ToHex;

namespace {

// Runs one cipher over a byte array and returns the output bytes.
std::string RunCipher(TCrypto& cipher, const std::string& input, TCipherMode mode, bool encipher,
                const std::string& key, const std::string& iv = std::string())
{
    // The output is exactly as long as the input, because array sources get no padding. ECB and
    // CBC callers must therefore pass whole blocks of 8 bytes.
    std::string out(input.size(), '\0');
    cipher.InputType = TSourceType::SourceByteArray;
    // The cipher is handed bare pointers into the caller's input and the local result. They serve
    // this call only, so a cipher used again needs new ones, which each RunCipher call sets.
    cipher.InputArray = reinterpret_cast<const uint8_t*>(input.data());
    cipher.OutputArray = reinterpret_cast<uint8_t*>(out.data());
    cipher.InputLength = int(input.size());
    cipher.CipherMode = mode;
    cipher.IVector = iv;
    cipher.SetKey(key);
    // False starts a new chain from IVector; true would go on from the register left by the
    // previous call.
    if (encipher)
        cipher.Encipher(false);
    else
        cipher.Decipher(false);
    return out;
}

// Collects the messages of the ciphers while a test runs.
class MessageCatcher {
public:
    // The handler captures this, so the object must stay where it is while registered. The
    // destructor takes the handler out before the messages vector goes away.
    MessageCatcher()
    {
        SetCryptoMessageProc([this](const std::string& m) { messages.push_back(m); });
    }
    ~MessageCatcher() { SetCryptoMessageProc(nullptr); }
    std::vector<std::string> messages;
};

} // namespace

TEST(BlowFish, PublishedVariableKeyVectors)
{
    // Each row holds key, plaintext and ciphertext, in upper-case hex because ToHex writes upper
    // case and the strings are compared as they are.
    const char* vectors[][3] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const auto& v : vectors) {
        TBlowFish bf;
        const std::string c = RunCipher(bf, FromHex(v[1]), TCipherMode::ECBMode, true, FromHex(v[0]));
        EXPECT_EQ(ToHex(c), v[2]) << v[0];
        // A second object deciphers, so the result cannot depend on state left by enciphering.
        TBlowFish bf2;
        EXPECT_EQ(ToHex(RunCipher(bf2, c, TCipherMode::ECBMode, false, FromHex(v[0]))), v[1]) << v[0];
    }
}

TEST(BlowFish, PublishedSetKeyVectorsFromEightBytes)
{
    const std::string fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* expected[] = {"E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6",
                              "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
                              "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8",
                              "10851C0E3858DA9F", "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD",
                              "05044B62FA52D080"};
    // The key grows one byte at a time over the same plaintext. Lengths 8 to 24 map to entries 0
    // to 16, so the 17 results must stay in order of key length.
    for (size_t len = 8; len <= 24; ++len) {
        EXPECT_EQ(ToHex(TBlowFish::EncipherECB(FromHex("FEDCBA9876543210"), fullKey.substr(0, len))),
                  expected[len - 8])
            << len;
    }
}

TEST(BlowFish, PublishedChainingVectors)
{
    const std::string key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    const std::string iv = FromHex("FEDCBA9876543210");
    const std::string data = FromHex("37363534333231204E6F77206973207468652074696D6520666F722000");
    TBlowFish cbc;
    // The data is 29 bytes long. CBC takes whole blocks only, so three zero bytes bring it to 32;
    // CFB below takes the 29 as they are and returns 29.
    std::string padded = data + std::string(3, '\0');
    EXPECT_EQ(ToHex(RunCipher(cbc, padded, TCipherMode::CBCMode, true, key, iv)),
              "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    TBlowFish cfb;
    EXPECT_EQ(ToHex(RunCipher(cfb, data, TCipherMode::CFBMode, true, key, iv)),
              "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
}

TEST(BlowFish, KeysOfTheWrongLengthAreRefused)
{
    MessageCatcher catcher;
    const std::string plain(16, 'p');
    // 7 and 66 lie just outside the accepted lengths, and the second loop covers 8 and 65 just
    // inside them.
    for (const size_t len : {0u, 1u, 7u, 66u, 100u}) {
        std::string out(16, 'o');
        TBlowFish bf;
        bf.InputType = TSourceType::SourceByteArray;
        bf.InputArray = reinterpret_cast<const uint8_t*>(plain.data());
        bf.OutputArray = reinterpret_cast<uint8_t*>(out.data());
        bf.InputLength = 16;
        // SetKey itself is expected to accept a key of any length here: it stands outside
        // EXPECT_THROW, so an exception from it would fail the test. The refusal comes with
        // Encipher or Decipher.
        bf.SetKey(std::string(len, 'k'));
        EXPECT_THROW(bf.Encipher(false), ECryptoError) << len;
        EXPECT_THROW(bf.Decipher(false), ECryptoError) << len;
        // The filler must survive both calls, which shows that the key is checked before any
        // output is written.
        EXPECT_EQ(out, std::string(16, 'o'));
    }
    for (const size_t len : {8u, 16u, 56u, 65u}) {
        const std::string key = BookText(len, unsigned(len));
        const std::string c = TBlowFish::EncipherECB(plain, key);
        EXPECT_NE(c, plain);
        EXPECT_EQ(TBlowFish::DecipherECB(c, key), plain) << len;
    }
    // Bytes past the 72 that the P-array takes still count as key
    // characters up to 65; 57 and 65 characters give different schedules.
    EXPECT_NE(TBlowFish::EncipherECB(plain, std::string(57, 'k') + "a"),
              TBlowFish::EncipherECB(plain, std::string(57, 'k') + "b"));
    // A refused key only throws. The message handler is not called for it, unlike the block error
    // in the mode tests.
    EXPECT_TRUE(catcher.messages.empty());
}

TEST(BlowFish, PageCodecKeysAndBuffersShareOneBuffer)
{
    // The page codec compresses, pads to 8 and enciphers with a 16-character key.
    const std::string page = BookText(3000, 21);
    std::string packed = Tlzrw1::CompressBytes(page, TCompressMode::Fast);
    // The packed length is kept because the zero padding is not part of the compressed data and
    // must be cut off before decompression.
    const size_t length = packed.size();
    // A remainder of 5 adds 3 bytes. With remainder 0 the inner expression gives 8, and the outer
    // modulo turns that into 0 instead of a needless extra block.
    packed.append((8 - packed.size() % 8) % 8, '\0');
    const std::string key = "secreto5820937146fadbec7391" + std::string();
    const std::string key16 = key.substr(0, 16);
    std::string buffer = packed;
    TBlowFish bf;
    bf.InputType = TSourceType::SourceByteArray;
    bf.InputArray = reinterpret_cast<const uint8_t*>(buffer.data());
    // Input and output are the same memory, so each block has to be read in full before it is
    // overwritten. The buffer must not be resized while the cipher points into it.
    bf.OutputArray = reinterpret_cast<uint8_t*>(buffer.data()); // in place
    bf.InputLength = int(buffer.size());
    bf.SetKey(key16);
    bf.CipherMode = TCipherMode::ECBMode;
    bf.Encipher(false);
    // The separate copy in packed still holds the plaintext, so the in-place result can be
    // compared with an ordinary enciphering.
    EXPECT_EQ(buffer, TBlowFish::EncipherECB(packed, key16));
    const std::string back = TBlowFish::DecipherECB(buffer, key16).substr(0, length);
    EXPECT_TRUE(Tlzrw1::DecompressBytes(back) == page);
    // The wrong password makes the decompression fail.
    const std::string wrong = TBlowFish::DecipherECB(buffer, std::string("otraclave5820937").substr(0, 16));
    EXPECT_THROW(Tlzrw1::DecompressBytes(wrong.substr(0, length)), ETomeError);
}

TEST(TCryptoModes, EcbAndCbcRefuseLengthsThatAreNotWholeBlocks)
{
    MessageCatcher catcher;
    for (const TCipherMode mode : {TCipherMode::ECBMode, TCipherMode::CBCMode}) {
        for (const bool encipher : {true, false}) {
            // Twelve bytes are one whole block and a rest of 4. The key and the vector are of
            // valid length, so the input length is the only ground for refusal.
            const std::string in(12, 'i');
            std::string out(12, 'o');
            TBlowFish bf;
            bf.InputType = TSourceType::SourceByteArray;
            bf.InputArray = reinterpret_cast<const uint8_t*>(in.data());
            bf.OutputArray = reinterpret_cast<uint8_t*>(out.data());
            bf.InputLength = 12;
            bf.CipherMode = mode;
            bf.IVector = "12345678";
            bf.SetKey("clave de prueba");
            try {
                encipher ? bf.Encipher(false) : bf.Decipher(false);
                FAIL() << "no error";
            } catch (const ECryptoError& e) {
                EXPECT_STREQ(e.what(), "block error");
            }
            // Not even the first whole block may be written: the length check has to come before
            // the loop over the blocks.
            EXPECT_EQ(out, std::string(12, 'o'));
        }
    }
    // Two modes times two directions give four refusals, and each one must reach the handler
    // exactly once besides throwing.
    EXPECT_EQ(catcher.messages, std::vector<std::string>(4, "block error"));
}

TEST(TCryptoModes, ChainedModesRoundTripInPlaceAndAcrossCalls)
{
    const std::string key = "0123456789abcdef";
    for (const TCipherMode mode : {TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        for (const size_t size : {0u, 8u, 10u, 4096u, 5000u, 9000u}) {
            // Of the sizes listed only 10 is skipped for CBC; 5000 and 9000 are multiples of 8.
            if (mode == TCipherMode::CBCMode && size % 8 != 0)
                continue;
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " size " << size);
            const std::string plain = RandomBytes(size, unsigned(size));
            TBlowFish enc;
            const std::string c = RunCipher(enc, plain, mode, true, key, "IV-12345");
            EXPECT_EQ(c.size(), size);
            // At size 0 both strings are empty and therefore equal, so the inequality can only be
            // asked of real data.
            if (size >= 8) {
                EXPECT_NE(c, plain);
            }
            // Deciphered in place.
            std::string buffer = c;
            TBlowFish dec;
            dec.InputType = TSourceType::SourceByteArray;
            dec.InputArray = reinterpret_cast<const uint8_t*>(buffer.data());
            dec.OutputArray = reinterpret_cast<uint8_t*>(buffer.data());
            dec.InputLength = int(buffer.size());
            dec.CipherMode = mode;
            dec.IVector = "IV-12345";
            dec.SetKey(key);
            // Chained deciphering needs the previous ciphertext block after its place in the
            // buffer already holds plaintext. An implementation that reads it back from the buffer
            // would fail here.
            dec.Decipher(false);
            EXPECT_TRUE(buffer == plain);
            // In two calls, the second continuing the chain.
            if (size >= 16) {
                // The split is rounded down to a block boundary: 5000 gives 2496 and 2504. CBC
                // would refuse any other split, and in CFB a short first part would shift the
                // register and change the bytes that follow.
                const size_t half = (size / 2) / 8 * 8;
                TBlowFish parts;
                std::string first = plain.substr(0, half), second = plain.substr(half);
                std::string out1(first.size(), '\0'), out2(second.size(), '\0');
                parts.InputType = TSourceType::SourceByteArray;
                parts.CipherMode = mode;
                parts.IVector = "IV-12345";
                parts.SetKey(key);
                parts.InputArray = reinterpret_cast<const uint8_t*>(first.data());
                parts.OutputArray = reinterpret_cast<uint8_t*>(out1.data());
                parts.InputLength = int(first.size());
                parts.Encipher(false);
                // Only the buffers and the length change between the calls. Key, mode and register
                // stay in the object, and the true passed to Encipher keeps it from starting over
                // at IVector.
                parts.InputArray = reinterpret_cast<const uint8_t*>(second.data());
                parts.OutputArray = reinterpret_cast<uint8_t*>(out2.data());
                parts.InputLength = int(second.size());
                parts.Encipher(true);
                EXPECT_TRUE(out1 + out2 == c);
            }
        }
    }
}

TEST(TCryptoModes, CfbShortSegmentsShiftIntoTheRegister)
{
    // Ten bytes enciphered as 10 in one call equal 8 + 2, and a further call
    // continues from the register with the two bytes shifted in.
    const std::string plain = "abcdefghijklmnopqrst";
    TBlowFish one;
    // All 20 bytes in one call: two full blocks and a segment of 4.
    const std::string whole = RunCipher(one, plain, TCipherMode::CFBMode, true, "llave-de-8", "ABCDEFGH");
    TBlowFish parts;
    std::string a = plain.substr(0, 10), b = plain.substr(10);
    std::string outA(10, '\0'), outB(10, '\0');
    parts.InputType = TSourceType::SourceByteArray;
    parts.CipherMode = TCipherMode::CFBMode;
    parts.IVector = "ABCDEFGH";
    parts.SetKey("llave-de-8");
    parts.InputArray = reinterpret_cast<const uint8_t*>(a.data());
    parts.OutputArray = reinterpret_cast<uint8_t*>(outA.data());
    parts.InputLength = 10;
    parts.Encipher(false);
    // Up to byte 10 both ways do the same work, a full block followed by the first two bytes of
    // the next one.
    EXPECT_EQ(outA, whole.substr(0, 10));
    // The register now holds the last 6 bytes of block 1 and the 2 bytes of
    // ciphertext: a continued call differs from a fresh 8-byte alignment.
    parts.InputArray = reinterpret_cast<const uint8_t*>(b.data());
    parts.OutputArray = reinterpret_cast<uint8_t*>(outB.data());
    parts.InputLength = 10;
    parts.Encipher(true);
    // In the single call, byte 10 is combined with the third byte of the second enciphered
    // register. In the continued call it meets the first byte of a newly enciphered one, so the
    // outputs part here.
    EXPECT_NE(outB, whole.substr(10));
    TBlowFish back;
    back.InputType = TSourceType::SourceByteArray;
    back.CipherMode = TCipherMode::CFBMode;
    back.IVector = "ABCDEFGH";
    back.SetKey("llave-de-8");
    std::string outPlainA(10, '\0'), outPlainB(10, '\0');
    back.InputArray = reinterpret_cast<const uint8_t*>(outA.data());
    back.OutputArray = reinterpret_cast<uint8_t*>(outPlainA.data());
    back.InputLength = 10;
    back.Decipher(false);
    back.InputArray = reinterpret_cast<const uint8_t*>(outB.data());
    back.OutputArray = reinterpret_cast<uint8_t*>(outPlainB.data());
    // Deciphering must be cut at the same places as enciphering, 10 and 10, for the register to
    // pass through the same states. InputLength is still 10 from the first call.
    back.Decipher(true);
    EXPECT_EQ(outPlainA + outPlainB, plain);
}

TEST(TCryptoModes, EmptyVectorBecomesRandomPrintableCharacters)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string plain = BookText(64, 3);
        TBlowFish bf;
        // No vector is passed, so RunCipher leaves IVector empty and the cipher has to fill it in.
        const std::string c = RunCipher(bf, plain, TCipherMode::CBCMode, true, "clave-larga");
        ASSERT_EQ(bf.IVector.size(), 8u);
        for (const char ch : bf.IVector) {
            EXPECT_GE(int(ch), 33);
            EXPECT_LE(int(ch), 125);
        }
        seen.insert(bf.IVector);
        TBlowFish dec;
        // The generated vector is read back from the enciphering object. Without it the first
        // block could not be recovered, so callers have to keep it with the ciphertext.
        EXPECT_EQ(RunCipher(dec, c, TCipherMode::CBCMode, false, "clave-larga", bf.IVector), plain);
    }
    // Twenty draws must give at least 16 different vectors, which rules out a constant one without
    // demanding that no draw repeats.
    EXPECT_GT(seen.size(), 15u);

    // A vector shorter than a block is refused rather than read past.
    TBlowFish bf;
    EXPECT_THROW(RunCipher(bf, std::string(8, 'x'), TCipherMode::CFBMode, true, "clave-larga", "short"), ECryptoError);
}

TEST(TCryptoModes, StringSourceEnciphersIntoTheOutputArray)
{
    TBlowFish bf;
    std::string out(16, '\0');
    bf.InputType = TSourceType::SourceString;
    bf.InputString = "dieciséis bytes";
    // The text has 15 letters and blanks, but é takes two bytes in UTF-8, which makes exactly two
    // blocks.
    ASSERT_EQ(bf.InputString.size(), 16u);
    bf.OutputArray = reinterpret_cast<uint8_t*>(out.data());
    bf.SetKey("ocho-car");
    bf.Encipher(false);
    // The test sets no InputLength; with a string source the cipher takes it from the string.
    // CipherMode is not set either, and the comparison below relies on ECB being the default.
    EXPECT_EQ(bf.InputLength, 16);
    EXPECT_EQ(out, TBlowFish::EncipherECB(bf.InputString, "ocho-car"));
}

TEST(TCryptoFiles, FilesArePaddedToWholeBlocks)
{
    const QString dir = tometest::newScratchSubdir("cryptfiles");
    const std::string d = dir.toStdString();
    for (const auto& [size, mode] : std::vector<std::pair<int, TCipherMode>>{
             {4100, TCipherMode::ECBMode}, {4100, TCipherMode::CBCMode}, {4100, TCipherMode::CFBMode},
             {0, TCipherMode::ECBMode}, {8192, TCipherMode::CBCMode}, {13, TCipherMode::CFBMode}}) {
        SCOPED_TRACE(testing::Message() << size << " mode " << int(mode));
        const std::string plain = RandomBytes(size_t(size), 99);
        tometest::writeFile(dir + "/in.bin", QByteArray(plain.data(), qsizetype(plain.size())));
        // Rounds up to whole blocks: 4100 becomes 4104, 13 becomes 16, while 0 and 8192 stay. File
        // sources are padded in CFB mode too, where an array keeps its odd length.
        const int padded = (size + 7) / 8 * 8;
        TBlowFish enc;
        enc.InputType = TSourceType::SourceFile;
        enc.InputFilePath = d + "/in.bin";
        enc.OutputFilePath = d + "/in.enc";
        enc.CipherMode = mode;
        enc.IVector = "vector-8";
        enc.SetKey("la clave del libro");
        enc.Encipher(false);
        EXPECT_EQ(QFile(dir + "/in.enc").size(), padded);

        TBlowFish dec;
        dec.InputType = TSourceType::SourceFile;
        dec.InputFilePath = d + "/in.enc";
        dec.OutputFilePath = d + "/in.dec";
        dec.CipherMode = mode;
        dec.IVector = "vector-8";
        dec.SetKey("la clave del libro");
        dec.Decipher(false);
        const QByteArray back = tometest::readFile(dir + "/in.dec");
        // Deciphering does not strip the padding, since the original size is not recorded. The
        // file comes back at its padded length, and the caller must know where the data ends.
        ASSERT_EQ(back.size(), padded);
        EXPECT_TRUE(std::string(back.constData(), size_t(size)) == plain);
        // The bytes past the original size must be zeros, not leftovers of a read buffer: three
        // for size 13, none for 8192.
        EXPECT_EQ(std::string(back.constData() + size, size_t(padded - size)), std::string(size_t(padded - size), '\0'));
    }
    TBlowFish missing;
    missing.InputType = TSourceType::SourceFile;
    missing.InputFilePath = d + "/none.bin";
    missing.OutputFilePath = d + "/none.enc";
    missing.SetKey("la clave del libro");
    // The key is valid, so the absent input file is what stops the call, with the file error
    // rather than ECryptoError.
    EXPECT_THROW(missing.Encipher(false), EFOpenError);
}

TEST(DES, NbsValidationVectors)
{
    // Rows are again key, plaintext, ciphertext, grouped by the part of the algorithm they
    // exercise, so the group of a failing row points to the table to look at.
    const char* vectors[][3] = {
        // initial permutation and expansion
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
        {"0101010101010101", "DD7F121CA5015619", "4000000000000000"},
        {"0101010101010101", "2E8653104F3834EA", "2000000000000000"},
        {"0101010101010101", "166B40B44ABA4BD6", "0000000000000001"},
        // inverse permutation and expansion
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        // key permutation
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
        {"0180010101010101", "0000000000000000", "2055123350C00858"},
        // data permutation
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
        {"1002911698100101", "0000000000000000", "1AEAC39A61F0A464"},
        // substitution tables
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
        {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
        {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
        {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
        {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
        {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
        {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
        {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
        {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
        {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
        // the classic worked examples
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    };
    for (const auto& v : vectors) {
        TDES des;
        const std::string c = RunCipher(des, FromHex(v[1]), TCipherMode::ECBMode, true, FromHex(v[0]));
        EXPECT_EQ(ToHex(c), v[2]) << v[0] << " " << v[1];
        TDES back;
        EXPECT_EQ(ToHex(RunCipher(back, c, TCipherMode::ECBMode, false, FromHex(v[0]))), v[1]) << v[0];
    }
}

TEST(DES, UsesTheFirstEightCharactersAndRefusesShorterKeys)
{
    const std::string plain = "ABCDEFGH12345678";
    TDES a, b;
    // Unlike Blowfish, where each added character changes the result, DES takes 8 key bytes and
    // ignores the rest.
    EXPECT_EQ(RunCipher(a, plain, TCipherMode::ECBMode, true, "12345678"),
              RunCipher(b, plain, TCipherMode::ECBMode, true, "12345678 and the rest"));
    // Parity bits (the low bit of each key byte) are ignored.
    TDES c;
    // The digits differ pairwise only in the low bit, such as '0' (0x30) and '1' (0x31), or '8'
    // and '9'. Object a already holds another key, so this also needs SetKey to replace the old
    // schedule completely.
    EXPECT_EQ(RunCipher(c, plain, TCipherMode::ECBMode, true, "02244668"), RunCipher(a, plain, TCipherMode::ECBMode, true, "13355779"));
    TDES shortKey;
    EXPECT_THROW(RunCipher(shortKey, plain, TCipherMode::ECBMode, true, "1234567"), ECryptoError);
    for (const TCipherMode mode : {TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        TDES e, d;
        // CBC gets 96 bytes, twelve whole blocks. CFB gets all 100, so its last segment is 4 bytes
        // and the short-segment path runs with DES as well.
        const std::string text = BookText(100, 1).substr(0, mode == TCipherMode::CBCMode ? 96 : 100);
        const std::string ct = RunCipher(e, text, mode, true, "des-key!", "iv-iv-iv");
        EXPECT_EQ(RunCipher(d, ct, mode, false, "des-key!", "iv-iv-iv"), text);
    }
}

} // namespace cryptoTest
