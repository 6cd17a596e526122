// TZip against Info-ZIP unzip (which reads Shrink) and at the bytes of its
// headers.
#include "TestEnv.h"
#include "platform/Errors.h"
#include "tools/jbZip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <random>

namespace jbZipTest {

namespace {

std::string S(const QString& q) { return q.toStdString(); }

std::string ReadAll(const QString& path)
{
    const QByteArray b = tometest::readFile(path);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void WriteAll(const QString& path, const std::string& bytes)
{
    tometest::writeFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Looks unzip up on the PATH, so a test that needs it skips on a machine without it instead of
// failing.
bool HaveUnzip()
{
    return !QStandardPaths::findExecutable("unzip").isEmpty();
}

// Runs unzip to its end and returns its exit code, 0 being success; a crash gives -1, which no
// check here accepts. Only standard output goes to out, so with "-p" it holds the entry's bytes
// without any messages from the error channel.
int Unzip(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start("unzip", args);
    p.waitForFinished(120000);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Repeatable text that compresses well: std::mt19937 yields the same numbers for a seed on every
// platform, so the same arguments give the same bytes. Whole words are added until the size is
// reached and the surplus is cut off, which may split a two-byte letter; the tests compare bytes,
// so that does no harm.
std::string Text(size_t size, unsigned seed)
{
    static const char* words[] = {"libro ", "página ", "enlace ", "de ", "la ", "ventana ", "\r\n", "texto ",
                                  "imagen ", "capítulo ", "y ", "el "};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size)
        s += words[rng() % 12];
    s.resize(size);
    return s;
}

// Bytes with no pattern to compress, repeatable by seed; the cast keeps the low 8 bits of each
// number.
std::string Random(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Reads a little-endian number: the bytes 50 4B 03 04 give 0x04034B50. Each char goes through
// uint8_t first, because a signed char of 0x80 or more would fill the upper bits with ones. There
// is no range check, so the caller must know that four bytes follow.
uint32_t Get32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t Get16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// What a test needs from one local header. dataPos is the offset in the archive of the entry's
// first data byte, after the header and the name.
struct TLocal {
    std::string name;
    uint16_t method;
    uint32_t crc, compressed, size;
    size_t dataPos;
};

// Reads the entries in archive order by hopping from header to header, and ends at the first
// signature that is not a local header, normally the central directory. A wrong compressed size
// makes the next hop miss, so the count the tests check comes out short. For "a.txt" with one
// stored byte, the data is at 0 + 30 + 5 = 35 and the next header at 36.
std::vector<TLocal> Walk(const std::string& zip)
{
    std::vector<TLocal> out;
    size_t p = 0;
    while (p + 30 <= zip.size() && Get32(zip, p) == 0x04034B50u) {
        TLocal l;
        l.method = Get16(zip, p + 8);
        l.crc = Get32(zip, p + 14);
        l.compressed = Get32(zip, p + 18);
        l.size = Get32(zip, p + 22);
        // Only the name's length is added to the fixed 30 bytes; the extra field's length at
        // offset 28 is not, so the walk holds only for headers without one.
        const uint16_t n = Get16(zip, p + 26);
        l.name = zip.substr(p + 30, n);
        l.dataPos = p + 30 + n;
        out.push_back(l);
        p = l.dataPos + l.compressed;
    }
    return out;
}

// Collects what a TZip reports, in order, for the test to compare afterwards. The handlers capture
// this, so the recorder must stay alive and in place while the archive works.
struct TRecorder {
    std::vector<std::string> errors;
    std::vector<int> progress;
    void Attach(TZip& zip)
    {
        zip.OnError = [this](TZip*, const std::string& m) { errors.push_back(m); };
        zip.OnProgress = [this](TZip*, int16_t p) { progress.push_back(p); };
    }
};

} // namespace

TEST(JbZip, ShrunkAndStoredEntriesPassUnzip)
{
    if (!HaveUnzip())
        GTEST_SKIP() << "Info-ZIP unzip is not installed";
    const QString src = tometest::newScratchSubdir("src");
    // A std::map iterates by name, the order expected of the entries too, so the loop below can
    // pair files and headers by position. The contents cover nothing at all, a single byte, short
    // repeats, long text, noise and one long run.
    const std::map<std::string, std::string> files = {
        {"vacio.txt", ""},
        {"uno.txt", "x"},
        {"corto.txt", "Hola, mundo. Hola, mundo. Hola, mundo.\r\n"},
        {"texto.txt", Text(100000, 1)},
        {"grande.txt", Text(900000, 2) + Random(100000, 3) + Text(300000, 4)}, // fills the table many times
        {"azar.bin", Random(70000, 5)},
        {"ceros.bin", std::string(300000, '\0')},
    };
    for (const auto& [n, b] : files)
        WriteAll(src + "/" + QString::fromStdString(n), b);
    for (bool storeOnly : {false, true}) {
        SCOPED_TRACE(storeOnly ? "store only" : "shrink");
        const QString arc = tometest::newScratchSubdir("arc") + "/a.zip";
        TZip zip;
        zip.StoreOnly = storeOnly;
        TRecorder rec;
        rec.Attach(zip);
        // An empty list with a base folder packs what the folder holds.
        zip.Zip(S(arc), {}, S(src));
        EXPECT_TRUE(rec.errors.empty());
        QByteArray out;
        EXPECT_EQ(Unzip({"-t", arc}, &out), 0) << out.toStdString();
        const std::string bytes = ReadAll(arc);
        const auto locals = Walk(bytes);
        // Fatal on a mismatch, because the loop below indexes locals once per file.
        ASSERT_EQ(locals.size(), files.size());
        size_t i = 0;
        for (const auto& [n, b] : files) {
            const TLocal& l = locals[i++];
            EXPECT_EQ(l.name, n) << "sorted by name";
            EXPECT_EQ(l.size, b.size());
            QByteArray content;
            EXPECT_EQ(Unzip({"-p", arc, QString::fromStdString(n)}, &content), 0);
            EXPECT_TRUE(std::string(content.constData(), static_cast<size_t>(content.size())) == b) << n;
            // Shrink is expected only where it saves room. The single byte "x" would need one
            // 9-bit code, thus two bytes, and random bytes find hardly any repeats to pay for
            // codes wider than a byte; those entries stay stored even in shrink mode.
            if (storeOnly || b.size() < 2 || n == "azar.bin") {
                EXPECT_EQ(l.method, 0) << n;
                EXPECT_EQ(l.compressed, b.size()) << n;
                EXPECT_TRUE(bytes.substr(l.dataPos, l.compressed) == b) << n;
            } else {
                // Method 1 is Shrink; an entry packed with it must be strictly smaller than its
                // source.
                EXPECT_EQ(l.method, 1) << n;
                EXPECT_LT(l.compressed, b.size()) << n;
            }
        }
        // The CRC-32 of no bytes is 0. The distance in the map is also the index in locals, here
        // 6, the last of the seven names.
        EXPECT_EQ(locals[std::distance(files.begin(), files.find("vacio.txt"))].crc, 0u);
    }
}

// The Shrink code stream read back code by code: the code size grows by
// "256, 1" right after the code that hands out the last code of the current
// size, a full table gives "256, 2", and the codes go on at 13 bits.
TEST(JbZip, ShrinkCodeStreamControlCodes)
{
    const QString src = tometest::newScratchSubdir("src");
    const std::string text = Text(400000, 7);
    WriteAll(src + "/t.txt", text);
    const QString arc = tometest::newScratchSubdir("arc") + "/s.zip";
    TZip zip;
    zip.Zip(S(arc), {S(src + "/t.txt")}, "");
    const std::string z = ReadAll(arc);
    const auto locals = Walk(z);
    ASSERT_EQ(locals.size(), 1u);
    ASSERT_EQ(locals[0].method, 1);
    const std::string data = z.substr(locals[0].dataPos, locals[0].compressed);
    // Position in the whole stream, counted in bits from the lowest bit of the first byte; codes
    // cross byte borders.
    size_t bit = 0;
    int codeSize = 9;
    // Takes the next code, lowest bit first: a 9-bit code at bit 0 uses all of byte 0 and the
    // lowest bit of byte 1. codeSize is captured by reference, so a change of width applies from
    // the next call on.
    auto next = [&]() {
        int code = 0;
        for (int i = 0; i < codeSize; ++i, ++bit)
            code |= ((uint8_t(data[bit / 8]) >> (bit % 8)) & 1) << i;
        return code;
    };
    size_t dataCodes = 0;
    std::vector<std::pair<size_t, int>> increases; // data codes before each "256, 1", new size
    std::vector<size_t> clears;                    // data codes before each "256, 2"
    // The last byte can end in up to 7 unused bits, fewer than the smallest code, so the padding
    // is never read as a code.
    while (bit + codeSize <= data.size() * 8) {
        const int code = next();
        if (code != 256) {
            ++dataCodes;
            continue;
        }
        // 256 stands for no data; it announces a control code, which is still read at the old
        // width. Only after it does codeSize grow.
        const int sub = next();
        if (sub == 1) {
            ++codeSize;
            increases.emplace_back(dataCodes, codeSize);
        } else {
            ASSERT_EQ(sub, 2);
            clears.push_back(dataCodes);
        }
    }
    // Codes are handed out from 257 on, one for each data code, so the last 9-bit code, 511, is
    // given after 511 - 256 = 255 data codes. In the same way 1023, 2047 and 4095 give 767, 1791
    // and 3839. Exactly four increases also show that the clears do not bring the width back to 9
    // bits.
    EXPECT_EQ(increases, (std::vector<std::pair<size_t, int>>{{255, 10}, {767, 11}, {1791, 12}, {3839, 13}}));
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears[0], 7936u) << "codes 257 to 8191 handed out, then the code matched so far";
    // The last code ends in the last byte: every code after the first
    // clear was 13 bits wide.
    EXPECT_EQ((bit + 7) / 8, data.size());
}

TEST(JbZip, HeadersCentralDirectoryAndEndRecord)
{
    const QString src = tometest::newScratchSubdir("src");
    WriteAll(src + "/b.txt", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    WriteAll(src + "/a.txt", "a");
    {
        // setFileTime needs an open file, and the block closes it again before the archive reads
        // it.
        QFile f(src + "/a.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(13, 45, 31)), QFileDevice::FileModificationTime));
    }
    const QString arc = tometest::newScratchSubdir("arc") + "/x.zip";
    TZip zip;
    // Given as b, a, so that the order in the archive shows the sorting.
    zip.Zip(S(arc), {S(src + "/b.txt"), S(src + "/a.txt")}, "");
    const std::string z = ReadAll(arc);
    const auto locals = Walk(z);
    ASSERT_EQ(locals.size(), 2u);
    EXPECT_EQ(locals[0].name, "a.txt");
    EXPECT_EQ(Get16(z, 4), 10);
    // No flags: the sizes stand in the local header itself and not in a descriptor after the data,
    // which Walk depends on.
    EXPECT_EQ(Get16(z, 6), 0);
    EXPECT_EQ(Get16(z, 28), 0);
    // DOS time counts seconds in steps of two, so 31 seconds become 15.
    EXPECT_EQ(Get16(z, 10), (13 << 11) | (45 << 5) | 15) << "DOS time of the last change";
    // DOS years count from 1980, so 2024 is stored as 44.
    EXPECT_EQ(Get16(z, 12), (44 << 9) | (3 << 5) | 15) << "DOS date of the last change";
    // The central directory begins right where the last entry's data ends.
    const size_t cd = locals[1].dataPos + locals[1].compressed;
    ASSERT_EQ(Get32(z, cd), 0x02014B50u);
    EXPECT_EQ(Get16(z, cd + 4), 10);
    EXPECT_EQ(z.substr(cd + 6, 26), z.substr(4, 26)) << "bytes 4 to 29 of the local header";
    // The external attributes: 32 is the DOS archive bit. The field after them is the offset of
    // the local header, 0 for the first entry.
    EXPECT_EQ(Get32(z, cd + 38), 32u);
    EXPECT_EQ(Get32(z, cd + 42), 0u);
    // A directory record is 46 fixed bytes and the name, here 5 letters, with no extra field or
    // comment.
    const size_t cd2 = cd + 46 + 5;
    // From the data of b.txt back over its name and the 30 fixed bytes to the start of its local
    // header.
    EXPECT_EQ(Get32(z, cd2 + 42), static_cast<uint32_t>(locals[1].dataPos - 30 - 5));
    const size_t end = cd2 + 46 + 5;
    // The end record has 22 bytes without an archive comment, and nothing may follow it.
    ASSERT_EQ(z.size(), end + 22);
    EXPECT_EQ(Get32(z, end), 0x06054B50u);
    EXPECT_EQ(Get16(z, end + 8), 2);
    EXPECT_EQ(Get16(z, end + 10), 2);
    // The directory's size, 102 bytes for the two records, and then its offset.
    EXPECT_EQ(Get32(z, end + 12), 2u * (46 + 5));
    EXPECT_EQ(Get32(z, end + 16), static_cast<uint32_t>(cd));
}

TEST(JbZip, CollectingDuplicatesSelfAndMasks)
{
    const QString base = tometest::newScratchSubdir("base");
    WriteAll(base + "/uno.txt", "primero");
    // Entries carry the bare file name, so this file and the one in the base folder compete for a
    // single entry.
    WriteAll(base + "/sub/uno.txt", "el segundo, más largo");
    WriteAll(base + "/sub/dos.dat", "dos");
    WriteAll(base + "/.oculto.txt", "oculto");
    // The archive itself lies in the searched folder.
    WriteAll(base + "/ARCHIVO.ZIP", "viejo");
    TZip zip;
    // Where the file system ignores case, ARCHIVO.ZIP is the target itself, and without this the
    // run would be refused.
    zip.Overwrite = true;
    TRecorder rec;
    rec.Attach(zip);
    zip.Zip(S(base + "/archivo.zip"), {}, S(base));
    ASSERT_TRUE(rec.errors.empty());
    std::vector<std::string> names;
    for (const auto& l : Walk(ReadAll(base + "/archivo.zip")))
        names.push_back(l.name + "=" + std::to_string(l.size));
    // ARCHIVO.ZIP matches the archive's name without case; the later uno.txt wins.
    EXPECT_EQ(names, (std::vector<std::string>{".oculto.txt=6", "dos.dat=3", "uno.txt=22"}));

    // A mask without a folder searches the base and its sub-folders; a mask
    // with a folder is skipped; a plain line is taken literally.
    const QString arc2 = tometest::newScratchSubdir("arc") + "/m.zip";
    // "*.DAT" finds dos.dat in sub whatever the case. Had the second mask been followed, it would
    // have brought in the uno.txt of 22 bytes; the 7 bytes expected below come from the literal
    // path. The empty line adds nothing.
    zip.Zip(S(arc2), {"*.DAT", S(base) + "/sub/*.txt", S(base + "/uno.txt"), ""}, S(base));
    names.clear();
    for (const auto& l : Walk(ReadAll(arc2)))
        names.push_back(l.name + "=" + std::to_string(l.size));
    EXPECT_EQ(names, (std::vector<std::string>{"dos.dat=3", "uno.txt=7"}));
}

TEST(JbZip, FailuresAndProgress)
{
    const QString dir = tometest::newScratchSubdir("fail");
    TZip zip;
    TRecorder rec;
    rec.Attach(zip);
    // Nothing to compress.
    zip.Zip(S(dir + "/a.zip"), {}, "");
    zip.Zip(S(dir + "/a.zip"), {S(dir + "/no-existe.txt")}, "");
    // Two different cases: nothing was asked for, and what was asked for does not exist. Neither
    // may leave an archive behind.
    EXPECT_EQ(rec.errors, (std::vector<std::string>{"No files for compress !", "No files !"}));
    EXPECT_FALSE(QFile::exists(dir + "/a.zip"));
    // An existing archive without Overwrite.
    WriteAll(dir + "/f.txt", Text(300000, 9));
    WriteAll(dir + "/a.zip", "no tocar");
    rec.errors.clear();
    zip.Zip(S(dir + "/a.zip"), {S(dir + "/f.txt")}, "");
    EXPECT_EQ(rec.errors, std::vector<std::string>{"No overwite rights for file " + S(dir) + "/a.zip!"});
    EXPECT_EQ(ReadAll(dir + "/a.zip"), "no tocar");
    // The archive cannot be created.
    rec.errors.clear();
    const std::string bad = S(dir) + "/no/hay/carpeta.zip";
    // Unlike the refusals above, which only call OnError, this failure reports its message and
    // also leaves Zip as an exception.
    EXPECT_THROW(zip.Zip(bad, {S(dir + "/f.txt")}, ""), EFCreateError);
    EXPECT_EQ(rec.errors, std::vector<std::string>{"No se puede crear el archivo " + bad});
    // A name longer than 80 characters is kept whole.
    rec.errors.clear();
    const QString longName = dir + "/" + QString(90, 'n') + ".txt";
    WriteAll(longName, "largo");
    rec.progress.clear();
    zip.Zip(S(dir + "/b.zip"), {S(longName), S(dir + "/f.txt")}, "");
    EXPECT_TRUE(rec.errors.empty());
    ASSERT_EQ(Walk(ReadAll(dir + "/b.zip")).size(), 2u);
    // f.txt sorts before the long name, which is therefore the second entry.
    EXPECT_EQ(Walk(ReadAll(dir + "/b.zip"))[1].name, std::string(90, 'n') + ".txt");
    rec.progress.clear();
    // b.zip is there from the run before.
    zip.Overwrite = true;
    zip.Zip(S(dir + "/b.zip"), {S(dir + "/f.txt")}, "");
    // Progress rises to 100, each value once.
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back(), 100);
    for (size_t i = 1; i < rec.progress.size(); ++i)
        EXPECT_GT(rec.progress[i], rec.progress[i - 1]);
    // A hundred strictly rising whole numbers that end at 100 must begin at 1 or below, so the
    // steps are fine and hardly a value is left out.
    EXPECT_EQ(rec.progress.size(), 100u);
}

// Files deep in long folders, and names that share their first 80
// characters, each packed as itself: Info-ZIP lists and tests them.
TEST(JbZip, DeepFoldersAndLongNamesArePackedWhole)
{
    if (!HaveUnzip())
        GTEST_SKIP() << "Info-ZIP unzip is not installed";
    QString deep = tometest::newScratchSubdir("deep");
    for (int i = 0; i < 6; ++i)
        deep += "/carpeta-con-un-nombre-bastante-largo-" + QString::number(i) + QString(30, 'c');
    // Each of the six folders adds 69 characters, 414 in all; the check makes sure that the path
    // is really a long one.
    ASSERT_GT(deep.size(), 300);
    // Cut at 80 characters, both names would be the same and one file would replace the other.
    const QString shared = QString(80, 'x');
    WriteAll(deep + "/" + shared + "-primero.txt", "el primero");
    WriteAll(deep + "/" + shared + "-segundo.txt", "el segundo, que es otro");
    WriteAll(deep + "/libro.nxh", Text(20000, 7));
    const QString arc = tometest::newScratchSubdir("deeparc") + "/libro.zip";
    TZip zip;
    zip.StoreOnly = true;
    TRecorder rec;
    rec.Attach(zip);
    zip.Zip(S(arc), {S(deep + "/libro.nxh"), S(deep + "/" + shared + "-primero.txt"), S(deep + "/" + shared + "-segundo.txt")}, "");
    EXPECT_TRUE(rec.errors.empty()) << (rec.errors.empty() ? "" : rec.errors[0]);
    QByteArray out;
    ASSERT_EQ(Unzip({"-t", arc}, &out), 0) << out.toStdString();
    // zipinfo comes with Info-ZIP unzip; "-1" prints just the names, one to a line, in archive
    // order.
    QProcess zipinfo;
    zipinfo.start("zipinfo", {"-1", arc});
    zipinfo.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(zipinfo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"libro.nxh", shared + "-primero.txt", shared + "-segundo.txt"}));
    for (const auto& [name, bytes] : std::vector<std::pair<QString, std::string>>{
             {shared + "-primero.txt", "el primero"}, {shared + "-segundo.txt", "el segundo, que es otro"},
             {"libro.nxh", Text(20000, 7)}}) {
        QByteArray content;
        EXPECT_EQ(Unzip({"-p", arc, name}, &content), 0);
        // Comparing contents by name also catches two entries that were swapped.
        EXPECT_TRUE(content.toStdString() == bytes) << name.toStdString();
    }
}

// Sizes the format's 32-bit fields cannot hold are refused with a message
// before anything is written (a sparse file takes no room on the disk).
TEST(JbZip, AFileOfFourGigabytesOrMoreIsRefused)
{
    const QString dir = tometest::newScratchSubdir("huge");
    QFile huge(dir + "/enorme.bin");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One more than 32 bits can hold, plus 10: a size cut to 32 bits would read as 10 bytes and
    // pass for a tiny file.
    if (!huge.resize(qint64(0x100000000LL) + 10))
        GTEST_SKIP() << "the file system holds no sparse file of 4 GB";
    huge.close();
    // An ordinary file in the same list: it must not be packed alone when its neighbour is
    // refused.
    WriteAll(dir + "/libro.nxh", "libro");
    for (bool storeOnly : {true, false}) {
        TZip zip;
        zip.StoreOnly = storeOnly;
        TRecorder rec;
        rec.Attach(zip);
        zip.Zip(S(dir + "/salida.zip"), {S(dir + "/libro.nxh"), S(dir + "/enorme.bin")}, "");
        // Fatal, because the next check reads the first message.
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0], "El archivo es demasiado grande para un archivo zip (4 GB como máximo): " +
                                     S(dir) + "/enorme.bin");
        EXPECT_FALSE(QFile::exists(dir + "/salida.zip"));
    }
    // Two files that each fit but together pass the limit: refused as well.
    for (const QString name : {"/enorme.bin", "/otro.bin"}) {
        QFile part(dir + name);
        // ReadWrite keeps the existing enorme.bin, which resize then brings down to 3 GB, and
        // creates otro.bin. Each size now fits in 32 bits, but the sum of 6 GB does not.
        ASSERT_TRUE(part.open(QIODevice::ReadWrite));
        ASSERT_TRUE(part.resize(qint64(0xC0000000LL)));
    }
    TZip zip;
    TRecorder rec;
    rec.Attach(zip);
    // StoreOnly is left off here: these zeros would shrink to far less than 4 GB, and the refusal
    // is expected all the same. The message names the archive, as neither file is too large by
    // itself.
    zip.Zip(S(dir + "/salida.zip"), {S(dir + "/enorme.bin"), S(dir + "/otro.bin")}, "");
    EXPECT_EQ(rec.errors, std::vector<std::string>{"El archivo zip pasaría de 4 GB: " + S(dir) + "/salida.zip"});
    EXPECT_FALSE(QFile::exists(dir + "/salida.zip"));
}

} // namespace jbZipTest
