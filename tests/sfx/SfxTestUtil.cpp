/*
 * Supplies the sfx tests with repeatable data, hand-built archives and ways to run things apart.
 * The byte generators depend only on size and seed, so a test can rebuild the data it expects. The
 * archive builders append little-endian fields to strings, collecting local entries and central
 * directory side by side and joining them at the end, and they let a caller state sizes that are
 * not true. RunTool starts external programs, while RunInChild forks the test itself under limits
 * of time, memory and file size; both answer -1 when there is no normal exit.
 */
#include "SfxTestUtil.h"

#include "TestEnv.h"
#include "sfx/uSFXderzip.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sfxtest {

// Searches the PATH of the test process.
bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Returns the exit code, or -1 when the program does not start within 10 seconds, runs longer than
// two minutes or crashes.
int RunTool(const QString& program, const QStringList& args, const QString& workDir, const QByteArray& stdinBytes,
        QByteArray* out)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!stdinBytes.isEmpty())
        p.write(stdinBytes);
    // Closing the channel gives the program its end of input; one that reads standard input would
    // otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        p.waitForFinished();
        return -1;
    }
    // The output comes first and the error text after it, not in the order they were written.
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The C++ standard fixes the sequence of mt19937, so a seed gives the same bytes on each platform.
std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Alternates stretches that compress very differently, so a deflater has reason to change its
// blocks along the way. Half of the stretches are text, a quarter smooth rows and a quarter noise.
std::string MixedBytes(size_t size, unsigned seed)
{
    static const char* words[] = {"el ",    "libro ",   "de ",  "la ",     "página ", "enlace ", "ventana ",
                                  "texto ", "imagen ", "y ",   "que ",    "con ",    "para ",   "una ",
                                  "\r\n",   "capítulo ", "lectura ", "tomo ", "índice ", "nota "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const unsigned kind = rng() % 4;
        // 500 to 6499 bytes for each stretch.
        const size_t run = 500 + rng() % 6000;
        if (kind <= 1) { // text
            const size_t end = std::min(size, s.size() + run);
            // The last word may run past the end of the stretch, and so past size; the resize at
            // the end cuts that off.
            while (s.size() < end)
                s += words[rng() % (sizeof words / sizeof *words)];
        } else if (kind == 2) { // a picture: smooth rows with a little noise
            // The row width is 64 to 263 bytes. Values rise by 3 along a row and by 2 from row to
            // row, plus 0 to 3 of noise.
            const unsigned w = 64 + rng() % 200;
            for (size_t i = 0; i < run && s.size() < size; ++i)
                s += static_cast<char>(((i % w) * 3 + (i / w) * 2 + (rng() % 4)) & 0xFF);
        } else { // compressed picture data
            for (size_t i = 0; i < run && s.size() < size; ++i)
                s += static_cast<char>(rng() & 0xFF);
        }
    }
    s.resize(size);
    return s;
}

// Built with an explicit length, so zero bytes inside the file are kept.
std::string ReadAll(const QString& path)
{
    const QByteArray b = tometest::readFile(path);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void WriteAll(const QString& path, const std::string& bytes)
{
    tometest::writeFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Gives paths relative to the folder, from subfolders too, with hidden files included so that
// leftovers show. Folders themselves are not listed.
QStringList ListFiles(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets tests compare the list directly.
    list.sort();
    return list;
}

namespace {
// Low byte first, as zip stores numbers; bits above the low 16 are dropped.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// 0x04034B50 comes out as the bytes 50 4B 03 04, that is "PK" and 3, 4.
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
} // namespace

// Data is written as given and the method is only a label, so a caller can hand in bytes already
// deflated. A negative crc or size means the true value for those bytes; any other is written as
// it is, true or not.
std::string StoredZip(const std::vector<TRawEntry>& entries)
{
    std::string zip, central;
    for (const auto& e : entries) {
        // Taken before the entry is appended, because the central directory points to the start of
        // the local header.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint32_t crc = e.crc >= 0 ? static_cast<uint32_t>(e.crc) : sfx::Crc32(e.data.data(), e.data.size());
        const uint32_t size = e.size >= 0 ? static_cast<uint32_t>(e.size) : static_cast<uint32_t>(e.data.size());
        // The 26 bytes from the needed version to the extra field length are the same in both
        // headers. With the signature they make the 30-byte local header.
        std::string common;
        Put16(common, 10);
        Put16(common, 0);
        Put16(common, e.method);
        Put16(common, 0x6000);
        Put16(common, 0x5A21);
        Put32(common, crc);
        Put32(common, static_cast<uint32_t>(e.data.size()));
        Put32(common, size);
        Put16(common, static_cast<uint32_t>(e.name.size()));
        Put16(common, 0);
        Put32(zip, 0x04034B50u);
        zip += common + e.name + e.data;
        Put32(central, 0x02014B50u);
        Put16(central, 10);
        central += common;
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 32);
        Put32(central, offset);
        central += e.name;
    }
    // Must be read before the directory is appended, as it is the offset where the directory
    // starts.
    const uint32_t cdOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    Put32(zip, 0x06054B50u);
    Put16(zip, 0);
    Put16(zip, 0);
    // Written twice: the entries on this disk and the entries in total.
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, cdOffset);
    Put16(zip, 0);
    return zip;
}

// Needs at least two entries; at() throws otherwise.
std::string ZipHidingSecondEntry(const std::vector<TRawEntry>& entries)
{
    const std::string whole = StoredZip(entries);
    const size_t first = 30 + entries.at(0).name.size() + entries[0].data.size();
    const size_t second = 30 + entries.at(1).name.size() + entries[1].data.size();
    TRawEntry swallowing = entries[0];
    // For "a" with "uno" and "b" with "dos", both entries are 34 bytes long, and the data of a
    // grows from 3 to 37 bytes with the header of b inside. Size and CRC in its local header then
    // cover both.
    swallowing.data += whole.substr(first, second);
    // The rewritten entry is exactly as long as the two it replaces, 68 bytes in the example. The
    // rest of the archive keeps its offsets, and the old central directory still lists the hidden
    // entry.
    return StoredZip({swallowing}).substr(0, first + second) + whole.substr(first + second);
}

// The local headers say 0xFFFFFFFF for both sizes and have no extra field, so the real sizes stand
// only in the Zip64 field of the central directory.
std::string Zip64Zip(const std::vector<TZip64Entry>& entries)
{
    std::string zip, central;
    for (const auto& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint32_t crc = sfx::Crc32(e.data.data(), e.data.size());
        // A given size replaces the true one in the directory only; the data itself is written
        // whole.
        const uint64_t packed = e.compressedSize ? *e.compressedSize : e.data.size();
        Put32(zip, 0x04034B50u);
        Put16(zip, 45);
        Put16(zip, 0);          // flags
        Put16(zip, 0);          // Stored
        Put16(zip, 0x6000);
        Put16(zip, 0x5A21);
        Put32(zip, crc);
        Put32(zip, 0xFFFFFFFFu);
        Put32(zip, 0xFFFFFFFFu);
        Put16(zip, static_cast<uint32_t>(e.name.size()));
        Put16(zip, 0);
        zip += e.name + e.data;
        Put32(central, 0x02014B50u);
        Put16(central, 45);
        Put16(central, 45);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x6000);
        Put16(central, 0x5A21);
        Put32(central, crc);
        Put32(central, 0xFFFFFFFFu);
        Put32(central, 0xFFFFFFFFu);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        // 4 bytes of id and length plus two 8-byte sizes.
        Put16(central, 20); // the Zip64 field
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 32);
        Put32(central, offset);
        central += e.name;
        // Id 1 marks the Zip64 field, and 16 is the length of what follows: the full size first,
        // then the compressed size, each as a low and a high half.
        Put16(central, 1);
        Put16(central, 16);
        Put32(central, static_cast<uint32_t>(e.data.size()));
        Put32(central, 0);
        Put32(central, static_cast<uint32_t>(packed));
        Put32(central, static_cast<uint32_t>(packed >> 32));
    }
    const uint32_t cdOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    Put32(zip, 0x06054B50u);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, cdOffset);
    Put16(zip, 0);
    return zip;
}

namespace {

// Bits least significant first, as DEFLATE packs them.
class TBitWriter {
public:
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            // A new byte is begun only when a bit needs it, so no empty byte is left at the end.
            if (m_used == 0)
                m_out += '\0';
            if (value >> i & 1)
                m_out.back() = static_cast<char>(m_out.back() | 1 << m_used);
            m_used = (m_used + 1) % 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void Code(uint32_t code, int length)
    {
        // Bits packs from the low end, so the code is handed over one bit at a time from its top.
        for (int i = length - 1; i >= 0; --i)
            Bits(code >> i & 1, 1);
    }
    // A literal of the fixed code.
    void Literal(uint8_t byte)
    {
        // Values 0 to 143 have 8-bit codes from 0x30 on, the others 9-bit codes from 0x190 on. The
        // letter 'a', 97, becomes 0x30 + 0x61 = 0x91.
        if (byte < 144)
            Code(0x30 + byte, 8);
        else
            Code(0x190 + byte - 144, 9);
    }
    std::string m_out;

private:
    // Bits taken in the last byte of m_out; 0 means the next bit starts a new byte.
    int m_used = 0;
};

} // namespace

std::string DeflateTextAndZeros(const std::string& text, uint64_t zeros)
{
    TBitWriter w;
    w.Bits(1, 1); // final block
    w.Bits(1, 2); // fixed codes
    for (char c : text)
        w.Literal(static_cast<uint8_t>(c));
    if (zeros > 0) {
        // One zero is written out, because a match at distance 1 repeats the byte before it, which
        // would otherwise be the last letter of the text.
        w.Literal(0);
        --zeros;
        // For 16777216 zeros, one literal leaves 16777215: 65027 matches of 258 and 249 single
        // zeros.
        for (; zeros >= 258; zeros -= 258) {
            w.Code(0xC5, 8); // length 258 (code 285, no extra bits)
            w.Code(0, 5);    // distance 1
        }
        for (; zeros > 0; --zeros)
            w.Literal(0);
    }
    w.Code(0, 7); // end of block
    return w.m_out;
}

// The exit code of the child holds only 0 to 255, so fn must return a value in that range. A
// failed fork, a timeout and a death by signal give -1. The child leaves through _exit, so it
// neither runs the exit handlers of the test program nor flushes buffers copied from it.
int RunInChild(const std::function<int()>& fn, int timeoutMs, uint64_t fileSizeLimit)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // A runaway child fails on memory instead of taking the machine's:
        // 1 GB more address space than it has now.
        unsigned long pages = 0;
        // The first number in statm is the size of the address space in pages. If it cannot be
        // read, the child runs without a memory limit.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        if (pages) {
            const rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
            const rlimit memory{room, room};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        // Going past the limit normally kills the process with SIGXFSZ. With the signal ignored
        // the write fails instead, and the code under test sees an error. A limit of 0 means none.
        if (fileSizeLimit) {
            const rlimit files{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &files);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        ::_exit(fn());
    }
    int status = 0;
    for (int waited = 0;; waited += 10) {
        // WNOHANG returns at once while the child still runs, so the loop looks every 10 ms and
        // can keep count of the time.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // After the kill, a blocking wait collects the child so that it does not stay behind as a
        // zombie.
        if (waited >= timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Joins stub, two 32-bit words and zip; the first word is the total length including those 8
// bytes. A stub of 100 and a zip of 50 bytes give 158, and sizeAdjust shifts that number to make
// it wrong.
std::string MakeEbook(const std::string& stub, const std::string& zip, int64_t sizeAdjust)
{
    std::string exe = stub;
    const int64_t total = static_cast<int64_t>(stub.size() + 8 + zip.size()) + sizeAdjust;
    Put32(exe, static_cast<uint32_t>(total));
    Put32(exe, 0);
    return exe + zip;
}

} // namespace sfxtest

// Walks the local headers and tries each wrong password on each encrypted entry it reaches. True
// means that none passed, which also holds when no entry is encrypted.
bool WrongPasswordsFailTheCheck(const std::string& zip, const std::vector<std::string>& wrong)
{
    // Going through uint8_t keeps bytes from 0x80 up from being sign-extended into the upper half.
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(zip[at]) | uint8_t(zip[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    size_t pos = 0;
    // Stops at the first signature that is not a local header, normally the central directory, or
    // when fewer than 30 bytes remain.
    while (pos + 30 <= zip.size() && u32(pos) == 0x04034b50) {
        const uint16_t flags = u16(pos + 6);
        const uint16_t time = u16(pos + 10);
        const uint32_t crc = u32(pos + 14);
        const uint32_t packed = u32(pos + 18);
        // The data follows the name and the extra field, whose lengths stand at 26 and 28.
        const size_t data = pos + 30 + u16(pos + 26) + u16(pos + 28);
        if ((flags & 1) && data + 12 <= zip.size()) {
            for (const std::string& password : wrong) {
                // Fresh keys for each try, since a check changes them.
                sfx::TZipKeys keys;
                if (sfx::CheckPasswordHeader(reinterpret_cast<const uint8_t*>(zip.data() + data), flags, password, time, crc,
                                        keys))
                    return false;
            }
        }
        // Archives with data descriptors carry sizes of 0 here: stop at the
        // first such entry (the tests' encrypted archives have none).
        if (flags & 8)
            break;
        pos = data + packed;
    }
    return true;
}
