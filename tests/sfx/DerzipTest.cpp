// The zip reading core against archives made by Info-ZIP zip, and against
// damaged archives.
#include "SfxTestUtil.h"
#include "TestEnv.h"
#include "sfx/uSFXderzip.h"
#include "sfx/uSFXfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace derzipTest {

using namespace sfx;
using namespace sfxtest;

namespace {

// The files every archive of these tests holds.
struct TSample {
    // Doubles as the path below the sample folder and as the entry name in the archive, so a
    // subfolder is written with '/'.
    const char* name;
    std::string bytes;
};

// Built anew on each call, yet with the same bytes, because the seeds are fixed. That lets
// MakeSampleFolder write the files and ExpectExtractsAll compare against them without shared
// state. The set covers an empty file, a tiny one, mixed content, random bytes that deflate cannot
// shrink, one long run and a name with a folder in it.
std::vector<TSample> Samples()
{
    return {
        {"vacio.txt", ""},
        {"corto.txt", "Hola, mundo.\r\n"},
        {"mixto.bin", MixedBytes(300000, 1)},
        {"azar.bin", RandomBytes(70000, 2)},
        {"igual.bin", std::string(200000, 'a')},
        {"sub/dentro.txt", MixedBytes(40000, 3)},
    };
}

// Returns a new folder on each call, which the tests then use as the working folder of zip.
QString MakeSampleFolder()
{
    const QString dir = tometest::newScratchSubdir("samples");
    for (const auto& s : Samples())
        WriteAll(dir + "/" + s.name, s.bytes);
    return dir;
}

std::string S(const QString& q) { return q.toStdString(); }

// Every sample extracts byte for byte from the archive.
void ExpectExtractsAll(const QString& archive, const std::string& password = {})
{
    // A fresh folder, so that the file count at the end sees only what this call extracted.
    const QString out = tometest::newScratchSubdir("out");
    for (const auto& s : Samples()) {
        std::string result;
        // "sub/dentro.txt" becomes "sub_dentro.txt", so each result lies directly in the output
        // folder and no subfolder has to exist first.
        const QString dest = out + "/" + QString(s.name).replace('/', '_');
        const TExtractResult r = ExtractZipEntry(S(archive), s.name, S(dest), result, false, password);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next archive.
        ASSERT_EQ(r, TExtractResult::erOk) << s.name;
        EXPECT_EQ(result, S(dest));
        // Compared inside EXPECT_TRUE, so a mismatch does not print hundreds of kilobytes.
        EXPECT_TRUE(ReadAll(dest) == s.bytes) << s.name;
    }
    // ListFiles also sees hidden files and subfolders, so anything left beside the six results
    // raises the count.
    EXPECT_EQ(ListFiles(out).size(), static_cast<qsizetype>(Samples().size())) << "no temporary file left";
}

} // namespace

TEST(Crc32, KnownValuesAndPieces)
{
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    const std::string data = MixedBytes(10007, 9);
    // The update functions work on the raw register: it starts as all ones and is inverted once at
    // the end. Crc32 does both steps itself, hence the ~ in the comparisons.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data)
        crc = UpdateCrc(c, crc);
    EXPECT_EQ(~crc, Crc32(data.data(), data.size()));
    // The raw register of the first 13 bytes is the start value for the rest. Inverting it between
    // the pieces would give another checksum.
    uint32_t pieces = UpdateCrcBuffer(data.data(), 13, 0xFFFFFFFFu);
    pieces = UpdateCrcBuffer(data.data() + 13, data.size() - 13, pieces);
    EXPECT_EQ(~pieces, ~crc);
}

TEST(ZipKeys, HeaderCheckAndRoundTrip)
{
    // The first 12 bytes stand for the encryption header that precedes the data of an encrypted
    // entry; the 1000 bytes after them are the data.
    std::string plain = "123456789012" + MixedBytes(1000, 4);
    const uint32_t crc = 0xAB000000u;
    // The last header byte is the check byte. Without flag bit 3 it must equal the top byte of the
    // CRC, here 0xAB000000 >> 24 = 0xAB.
    plain[11] = static_cast<char>(0xAB);
    std::string cipher = plain;
    TZipKeys enc;
    enc.InitKeys("secreto");
    // Header and data are encrypted in one call because the keys change with each byte; the data
    // can only be read with the keys as the header left them.
    enc.Encrypt(reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
    TZipKeys keys;
    const auto* header = reinterpret_cast<const uint8_t*>(cipher.data());
    // The check compares a single byte, so about one wrong password in 256 passes it. The header
    // here is fixed, so these two give the same answer on each run.
    EXPECT_FALSE(CheckPasswordHeader(header, 0, "", 0, crc, keys));
    EXPECT_FALSE(CheckPasswordHeader(header, 0, "otro", 0, crc, keys));
    // A successful check also leaves the keys advanced past the 12 header bytes, which is why
    // Decrypt can start directly at the data.
    ASSERT_TRUE(CheckPasswordHeader(header, 0, "secreto", 0, crc, keys));
    std::string rest = cipher.substr(12);
    keys.Decrypt(reinterpret_cast<uint8_t*>(rest.data()), rest.size());
    EXPECT_EQ(rest, plain.substr(12));
    // With flag bit 3 the check byte is the high byte of the DOS time.
    EXPECT_TRUE(CheckPasswordHeader(header, 8, "secreto", 0xAB12, 0, keys));
}

TEST(EntryNames, UnsafeNamesAreRefused)
{
    // The table holds the expected parts joined with '|'. Both slashes separate, and empty and "."
    // parts are dropped, so "./a//b" gives "a|b" while "./" has no part left and is refused. ".."
    // is refused only as a whole part: "a..b" is an ordinary name.
    struct {
        const char* name;
        bool ok;
        const char* joined;
    } cases[] = {
        {"a.txt", true, "a.txt"},         {"dir/sub/a.txt", true, "dir|sub|a.txt"},
        {"dir\\a.txt", true, "dir|a.txt"}, {"./a//b", true, "a|b"},
        {"/etc/passwd", false, ""},       {"\\x\\y", false, ""},
        {"c:\\x", false, ""},             {"C:x", false, ""},
        {"../x", false, ""},              {"a/../../x", false, ""},
        {"a\\..\\x", false, ""},          {"..", false, ""},
        {"", false, ""},                  {"./", false, ""},
        {"a..b/c", true, "a..b|c"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(SplitEntryName(c.name, parts), c.ok) << c.name;
        // The parts of a refused name are not looked at; only the false result counts.
        if (c.ok) {
            std::string joined;
            // Joined with '|' and not '/', so that a separator left inside a part would show up as
            // a difference.
            for (const auto& p : parts)
                joined += (joined.empty() ? "" : "|") + p;
            EXPECT_EQ(joined, c.joined) << c.name;
        }
    }
}

TEST(SafeFiles, LinksBelowTheRootAreNotFollowed)
{
    const QString root = tometest::newScratchSubdir("root");
    const QString outside = tometest::newScratchSubdir("outside");
    // The link leads to a folder that exists, so an open that followed it would succeed and put
    // the entry outside the root.
    ASSERT_TRUE(QFile::link(outside, root + "/enlace"));
    const TFolderHandle rootFd = OpenFolder(S(root));
    std::vector<std::string> parts{"enlace", "x.txt"};
    EXPECT_FALSE(OpenSubFolders(rootFd, parts, 1, true).IsOpen());
    // A link in the place of the file is replaced, not written through.
    WriteAll(outside + "/victima.txt", "original");
    ASSERT_TRUE(QFile::link(outside + "/victima.txt", root + "/f.txt"));
    EXPECT_TRUE(EntryExists(rootFd, "f.txt"));
    // The pending file is created, written and committed in that order, and the link at "f.txt" is
    // there during all three steps.
    TPendingFile f;
    ASSERT_TRUE(f.Create(rootFd, "f.txt"));
    f.Write("nuevo", 5);
    ASSERT_TRUE(f.Commit());
    // The two reads belong together: writing through the link would also make "f.txt" read
    // "nuevo", but would change the file outside.
    EXPECT_EQ(ReadAll(outside + "/victima.txt"), "original");
    EXPECT_EQ(ReadAll(root + "/f.txt"), "nuevo");
    // ReadAll follows links, so only this check shows that the name is now a file of its own.
    EXPECT_FALSE(QFileInfo(root + "/f.txt").isSymLink());
}

// Archives from Info-ZIP zip in its common forms.
TEST(DerzipInfoZip, ListsAndExtractsEveryForm)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString src = MakeSampleFolder();
    // The names go to zip in this order, and the listing is expected in the same order. They must
    // stay the same set as in Samples().
    const QStringList names = {"vacio.txt", "corto.txt", "mixto.bin", "azar.bin", "igual.bin", "sub/dentro.txt"};
    // The options choose the shape of the entry: -0 stores, -X leaves out extra fields, -fd forces
    // data descriptors after the data, and -e with -P encrypts. An empty password marks the plain
    // forms.
    struct {
        const char* label;
        QStringList options;
        const char* password;
    } forms[] = {
        {"stored", {"-0"}, ""},
        {"deflated", {"-9"}, ""},
        {"fast", {"-1"}, ""},
        {"no extra fields", {"-X", "-6"}, ""},
        {"data descriptors", {"-fd", "-9"}, ""},
        {"encrypted", {"-e", "-P", "clave"}, "clave"},
        {"encrypted with descriptors", {"-fd", "-e", "-P", "clave"}, "clave"},
        {"stored and encrypted", {"-0", "-e", "-P", "clave"}, "clave"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.label);
        // A new folder for each form, because zip adds to an archive that already exists instead
        // of starting over.
        const QString archive = tometest::newScratchSubdir("arc") + "/a.zip";
        // Run inside the sample folder, so that the entry names are relative, such as
        // "sub/dentro.txt".
        ASSERT_EQ(RunTool("zip", QStringList{"-q"} + f.options + QStringList{archive} + names, src), 0);
        std::vector<std::string> listed;
        // No password is passed: names stay readable in an encrypted archive, only the data is
        // hidden.
        ListZipEntries(S(archive), &listed);
        std::vector<std::string> expected;
        for (const auto& n : names)
            expected.push_back(S(n));
        // Comparing the whole vectors also catches a wrong order and repeated names.
        EXPECT_EQ(listed, expected);
        ExpectExtractsAll(archive, f.password);
    }
    // Folders are entries of their own.
    const QString withDirs = tometest::newScratchSubdir("arc") + "/r.zip";
    // With -r the order of the entries follows the folder walk, so the test looks for "sub/" by
    // name and does not compare the whole list.
    ASSERT_EQ(RunTool("zip", {"-q", "-r", withDirs, "."}, src), 0);
    std::vector<std::string> listed;
    ListZipEntries(S(withDirs), &listed);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "sub/"), listed.end());
    ExpectExtractsAll(withDirs);
}

TEST(DerzipInfoZip, StreamedFromStandardInput)
{
    if (!HaveTool("zip") || !HaveTool("sh"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString dir = tometest::newScratchSubdir("stream");
    const std::string data = MixedBytes(250000, 7);
    WriteAll(dir + "/in.bin", data);
    // Into a pipe: data descriptors and Zip64 fields; into a file: Zip64 local fields.
    ASSERT_EQ(RunTool("sh", {"-c", "zip -q - - < in.bin | cat > piped.zip"}, dir), 0);
    ASSERT_EQ(RunTool("sh", {"-c", "zip -q -e -P pw - - < in.bin | cat > pipedenc.zip"}, dir), 0);
    ASSERT_EQ(RunTool("sh", {"-c", "zip -q file.zip - < in.bin"}, dir), 0);
    for (const char* name : {"piped.zip", "pipedenc.zip", "file.zip"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> listed;
        ListZipEntries(S(dir + "/" + name), &listed);
        // zip gives the data it reads from standard input the entry name "-".
        EXPECT_EQ(listed, std::vector<std::string>{"-"});
        std::string result;
        const QString dest = dir + "/out-" + name;
        // The password is passed for the plain archives too, where it must not get in the way.
        EXPECT_EQ(ExtractZipEntry(S(dir + "/" + name), "-", S(dest), result, false, "pw"), TExtractResult::erOk);
        EXPECT_TRUE(ReadAll(dest) == data);
    }
}

TEST(Derzip, OverwriteAndDuplicateNames)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString dir = tometest::newScratchSubdir("dup");
    WriteAll(dir + "/a.txt", "primero");
    ASSERT_EQ(RunTool("zip", {"-q", "x.zip", "a.txt"}, dir), 0);
    WriteAll(dir + "/a.txt", "segundo y mas largo");
    // Two entries of one name: append a second archive's entry by hand.
    ASSERT_EQ(RunTool("zip", {"-q", "y.zip", "a.txt"}, dir), 0);
    std::string first = ReadAll(dir + "/x.zip"), second = ReadAll(dir + "/y.zip");
    // Up to the first central directory signature, x.zip holds just its local header and data.
    const size_t cd1 = first.find("PK\x01\x02");
    // The result is the entry of x.zip followed by the whole of y.zip: two local "a.txt" entries
    // in a row, and a central directory that names only the second.
    WriteAll(dir + "/two.zip", first.substr(0, cd1) + second);
    const QString dest = dir + "/dest.txt";
    WriteAll(dest, "ya estaba");
    std::string result;
    // Without permission to overwrite, the existing file is reported and kept, and the result path
    // comes back empty.
    EXPECT_EQ(ExtractZipEntry(S(dir + "/two.zip"), "a.txt", S(dest), result, false, ""), TExtractResult::erExists);
    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadAll(dest), "ya estaba");
    EXPECT_EQ(ExtractZipEntry(S(dir + "/two.zip"), "a.txt", S(dest), result, true, ""), TExtractResult::erOk);
    // Of two entries with one name, the later one is extracted.
    EXPECT_EQ(ReadAll(dest), "segundo y mas largo");
    // Entry names are matched by exact case, so "A.TXT" is not found.
    EXPECT_EQ(ExtractZipEntry(S(dir + "/two.zip"), "A.TXT", S(dir + "/n.txt"), result, true, ""),
              TExtractResult::erNotFound);
    // An archive that does not exist has a result of its own, apart from an entry that is not in
    // the archive.
    EXPECT_EQ(ExtractZipEntry(S(dir + "/nada.zip"), "a.txt", S(dir + "/n.txt"), result, true, ""),
              TExtractResult::erNoArchive);
    std::vector<std::string> listed;
    ListZipEntries(S(dir + "/a.txt"), &listed); // not an archive
    EXPECT_TRUE(listed.empty());
    // The list may be null; here the call only has to return.
    ListZipEntries(S(dir + "/two.zip"), nullptr);
}

// Damage of every kind: never a crash, never a half-written target over an
// existing file, never a write outside the destination.
TEST(Derzip, DamagedArchivesFailCleanly)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString dir = tometest::newScratchSubdir("damage");
    const std::string data = MixedBytes(120000, 11);
    WriteAll(dir + "/d.bin", data);
    // -X keeps extra fields out, so the data starts at a known offset after the header and the
    // name.
    ASSERT_EQ(RunTool("zip", {"-q", "-X", "-9", "good.zip", "d.bin"}, dir), 0);
    ASSERT_EQ(RunTool("zip", {"-q", "-X", "-0", "stored.zip", "d.bin"}, dir), 0);
    // The encryption header has random bytes and a one-byte check, so "mal" passes by chance in
    // about one archive of 256. The archive is made again, up to 20 times, until the check refuses
    // it; otherwise the wrong password case would now and then report something other than
    // erPassword.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The old archive has to go first, so that zip builds a new one with a new random header.
        QFile::remove(dir + "/enc.zip");
        ASSERT_EQ(RunTool("zip", {"-q", "-X", "-e", "-P", "bien", "enc.zip", "d.bin"}, dir), 0);
        if (WrongPasswordsFailTheCheck(ReadAll(dir + "/enc.zip"), {"mal"}))
            break;
    }
    const std::string good = ReadAll(dir + "/good.zip");
    const std::string stored = ReadAll(dir + "/stored.zip");
    // 30 bytes of fixed header and 5 for the name "d.bin".
    const size_t dataStart = 30 + 5;

    // Overwrites four bytes, low byte first, in a copy, so the cases can start from the same good
    // archive. In the local header, offset 18 is the compressed size and 22 the full size. The
    // method takes only the two bytes at 8, so that case puts back the two bytes after it and sets
    // the low half to 12.
    auto put32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // XOR with a value other than zero, so the byte surely changes.
    auto flip = [](std::string s, size_t at) {
        s[at] = static_cast<char>(s[at] ^ 0x5A);
        return s;
    };
    // The expected result depends on how far reading gets. A cut at 20 bytes leaves less than one
    // 30-byte header, so there is no entry and the result is erNotFound; a cut within the data
    // leaves an entry that is known but damaged.
    struct {
        const char* label;
        std::string bytes;
        const char* password;
        TExtractResult expected;
    } cases[] = {
        {"truncated inside the data", good.substr(0, good.size() / 2), "", TExtractResult::erDamaged},
        {"truncated stored", stored.substr(0, stored.size() / 3), "", TExtractResult::erDamaged},
        {"truncated in the header", good.substr(0, 20), "", TExtractResult::erNotFound},
        {"flipped deflate byte", flip(good, dataStart + 500), "", TExtractResult::erDamaged},
        {"flipped first block byte", flip(good, dataStart), "", TExtractResult::erDamaged},
        {"flipped stored byte", flip(stored, dataStart + 7000), "", TExtractResult::erDamaged},
        {"unknown method", put32(good, 8, (good[10] & 0xFF) << 16 | (good[11] & 0xFF) << 24 | 12), "",
         TExtractResult::erMethod},
        {"lying size", put32(good, 22, static_cast<uint32_t>(data.size() + 1)), "", TExtractResult::erDamaged},
        {"lying compressed size", put32(good, 18, 1000), "", TExtractResult::erDamaged},
        // The stream ends by itself and its CRC holds: the data is good.
        {"huge compressed size", put32(good, 18, 0xFFFFFFF0u), "", TExtractResult::erOk},
        {"wrong password", ReadAll(dir + "/enc.zip"), "mal", TExtractResult::erPassword},
        {"missing password", ReadAll(dir + "/enc.zip"), "", TExtractResult::erPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A folder for each case, so the file list at the end can be compared exactly.
        const QString sub = tometest::newScratchSubdir("case");
        WriteAll(sub + "/a.zip", c.bytes);
        // The target exists and overwriting is allowed, so a failed extraction has the chance to
        // destroy it; its old content must survive.
        WriteAll(sub + "/dest.bin", "lo anterior");
        std::string result;
        const TExtractResult r =
            ExtractZipEntry(S(sub + "/a.zip"), "d.bin", S(sub + "/dest.bin"), result, true, c.password);
        EXPECT_EQ(r, c.expected);
        if (c.expected == TExtractResult::erOk) {
            EXPECT_TRUE(ReadAll(sub + "/dest.bin") == data);
            continue;
        }
        // After a failure there is no result path, the old file is unchanged, and no temporary
        // file lies beside it.
        EXPECT_EQ(result, "");
        EXPECT_TRUE(ReadAll(sub + "/dest.bin") == "lo anterior");
        EXPECT_EQ(ListFiles(sub), (QStringList{"a.zip", "dest.bin"}));
    }
}

TEST(Derzip, RandomDamageNeverCrashes)
{
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    const QString dir = tometest::newScratchSubdir("fuzz");
    WriteAll(dir + "/d.bin", MixedBytes(30000, 12));
    ASSERT_EQ(RunTool("zip", {"-q", "-9", "good.zip", "d.bin"}, dir), 0);
    const std::string good = ReadAll(dir + "/good.zip");
    // A fixed seed makes the same 300 damaged archives on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        // Positions start at 30, which spares the fixed part of the first local header, so the
        // damage falls on the name, the data and the directory. The XOR value is 1 to 255, never
        // 0, so each hit changes its byte.
        for (int i = 0; i < flips; ++i)
            bad[30 + rng() % (bad.size() - 30)] ^= static_cast<char>(1 + rng() % 255);
        WriteAll(dir + "/bad.zip", bad);
        std::string result;
        const TExtractResult r = ExtractZipEntry(S(dir + "/bad.zip"), "d.bin", S(dir + "/o.bin"), result, true, "");
        // Damage may fall on bytes the extraction does not depend on, so success is allowed, but
        // then the content must be right. Overwriting is on because an earlier round may have left
        // o.bin.
        if (r == TExtractResult::erOk) {
            EXPECT_TRUE(ReadAll(dir + "/o.bin") == ReadAll(dir + "/d.bin"));
        }
    }
    EXPECT_EQ(ListFiles(dir).filter(".tmp").size(), 0);
}

namespace {

// The steps of a walk over an archive in a file: "a b |" for two entries and
// a good end at the central directory, "a ?" for one entry and damage.
std::string WalkOf(const std::string& bytes)
{
    const QString path = tometest::newScratchSubdir("walk") + "/a.zip";
    WriteAll(path, bytes);
    TZipFile file;
    EXPECT_TRUE(file.Open(S(path)));
    TZipWalker walker(file, 0);
    TZipEntry entry;
    std::string steps;
    // Ends only when the walker answers with something other than an entry.
    for (;;) {
        const TZipWalker::TStep step = walker.Next(entry);
        if (step != TZipWalker::wsEntry) {
            // "!" stands for any other step; no case expects it, so it shows up as a mismatch.
            steps += step == TZipWalker::wsEnd ? "|" : step == TZipWalker::wsDamaged ? "?" : "!";
            // An ended walk stays ended.
            EXPECT_EQ(walker.Next(entry), step);
            return steps;
        }
        steps += entry.name + " ";
    }
}

} // namespace

TEST(DerzipWalk, EndsWellOnlyAtTheCentralDirectoryAfterEveryEntry)
{
    const std::string abc = StoredZip({{"a", "uno"}, {"b", "dos"}, {"c", "tres"}});
    // The search finds the name "c" followed directly by its data; the header starts 30 bytes
    // before. Entries a and b take 30 + 1 + 3 = 34 bytes each, so this is 68.
    const size_t cHeader = abc.find("c" "tres") - 30;
    // 68 + 30 + 1 + 4 = 103. A cut exactly here loses the signature that marks a good end, while a
    // cut 10 bytes later still has it.
    const size_t central = abc.find("PK\x01\x02");
    // The local header of a claims the bytes of b as its data, so the walk steps from a to c. The
    // central directory still lists b, which is what makes the end a bad one.
    const std::string hidden = ZipHidingSecondEntry({{"a", "uno"}, {"b", "dos"}, {"c", "tres"}});
    struct {
        const char* label;
        std::string bytes;
        const char* steps;
    } cases[] = {
        {"whole", abc, "a b c |"},
        {"empty archive", StoredZip({}), "|"},
        {"cut inside the last header", abc.substr(0, cHeader + 20), "a b ?"},
        {"cut inside the last name", abc.substr(0, cHeader + 30), "a b ?"},
        {"cut after the last entry", abc.substr(0, central), "a b c ?"},
        {"cut inside the central directory", abc.substr(0, central + 10), "a b c |"},
        {"something else after the entries", abc.substr(0, central) + "basura que sigue", "a b c ?"},
        {"not an archive", "no es un zip, sino texto", "?"},
        {"an entry the walk never reached", hidden, "a c ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WalkOf(c.bytes), c.steps);
    }
}

// Sizes from the central directory's Zip64 field that would send the walk
// back to the same or an earlier header: listing and extracting end (in a
// child process, so that a walk without end fails the test instead of
// hanging it), and only the entries before the damage are listed.
TEST(DerzipWalk, SizesThatWouldLeadBackEndTheWalk)
{
    // This is 2^64 - 31. Added to the 31 bytes of header and name it wraps to exactly 0, the start
    // of the same entry. For the second entry, at offset 30 + 1 + 3 = 34, taking off another 34
    // leads back to 0 as well.
    const uint64_t wrap = ~uint64_t(0) + 1 - 31; // header 30 + name 1: back to offset 0
    struct {
        const char* label;
        // An entry whose size is left empty gets its true compressed size.
        std::vector<TZip64Entry> entries;
        std::vector<std::string> listed;
    } cases[] = {
        {"back to the same header", {{"a", "uno", wrap}}, {}},
        {"back to the first header", {{"a", "uno", {}}, {"b", "dos", wrap - 34}}, {"a"}},
        {"one short of the same header", {{"a", "uno", wrap - 1}}, {"a"}},
        {"far past the end", {{"a", "uno", uint64_t(1) << 63}}, {"a"}},
        {"sizes that hold", {{"a", "uno", {}}, {"b", "dos", {}}}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = tometest::newScratchSubdir("zip64") + "/a.zip";
        WriteAll(path, Zip64Zip(c.entries));
        const QString dest = QFileInfo(path).path() + "/out";
        const auto listed = c.listed;
        // A failed check inside the child would not reach this process, so the answer travels as
        // the exit code: 0 when the names match, 1 when they differ. A child stopped after 20
        // seconds gives -1.
        EXPECT_EQ(RunInChild(
                      [&] {
                          std::vector<std::string> names;
                          ListZipEntries(S(path), &names);
                          std::string result;
                          // The result is not looked at; the extraction only has to come to an
                          // end.
                          ExtractZipEntry(S(path), "b", S(dest), result, true, "");
                          return names == listed ? 0 : 1;
                      },
                      20000),
                  0);
    }
}

// Decoding stops as soon as the output passes the size the entry declares,
// so a small entry cannot fill the disk before its checks refuse it.
TEST(Derzip, DecodingStopsAtTheDeclaredSize)
{
    const std::string bomb = DeflateTextAndZeros("cabecera", 16u << 20); // 16 MB from about 100 KB
    {
        TMemorySource source(bomb);
        TStringSink out;
        // The sink accepts 1000 bytes in total and throws at the first one beyond.
        TCrcSink sink(&out, 1000);
        EXPECT_THROW(InflateEntry(source, sink), EOutputFull);
        // 8 bytes of text and 992 zeros make 1000: what fits under the limit is still passed on
        // before the exception.
        EXPECT_EQ(out.bytes, "cabecera" + std::string(992, '\0'));
        EXPECT_EQ(sink.Count(), 1000u);
    }
    {
        // The whole output when it is what the entry declares.
        TMemorySource source(bomb);
        // With no sink behind it, this one only counts and sums. The limit equals the output
        // exactly, which must not count as passing it.
        TCrcSink sink(nullptr, 8 + (16u << 20));
        EXPECT_EQ(InflateEntry(source, sink), TInflateResult::irOk);
        EXPECT_EQ(sink.Count(), 8 + (16u << 20));
    }
    // Extracted with files limited to 1 MB: the entry is refused as damaged,
    // not by a write that failed on the way to 16 MB.
    const QString dir = tometest::newScratchSubdir("bomb");
    // Method 8 is deflate and 0 is stored; both ways of copying data have to respect the declared
    // size.
    for (uint16_t method : {uint16_t(8), uint16_t(0)}) {
        SCOPED_TRACE(method);
        const std::string data = method == 8 ? bomb : std::string(4u << 20, 'x');
        // The entry declares 10 bytes, far fewer than its data yields.
        WriteAll(dir + "/a.zip", StoredZip({{"d.bin", data, method, 10}}));
        const QString dest = dir + "/d.bin";
        // The result travels as the exit code of the child. The limit of 1 MB lies below both
        // outputs, 16 MB and 4 MB, so writing on past the declared size would run into it.
        const int r = RunInChild(
            [&] {
                std::string result;
                return static_cast<int>(ExtractZipEntry(S(dir + "/a.zip"), "d.bin", S(dest), result, true, ""));
            },
            20000, 1u << 20);
        EXPECT_EQ(r, static_cast<int>(TExtractResult::erDamaged));
        EXPECT_FALSE(QFile::exists(dest));
        EXPECT_EQ(ListFiles(dir), QStringList{"a.zip"});
    }
}

} // namespace derzipTest
