/*
 * Collects files by name or mask and writes them one after another into a flat zip archive, each
 * stored plain when shrinking gains nothing. Zip refuses what cannot fit the format before it
 * creates the archive. For each entry it writes a provisional local header, feeds the bytes to the
 * CRC and to one reused TShrinker, then goes back to fill the header in. The encoder buffers its
 * output to the same stream, so it must be ended before the stream position is read or moved. The
 * finished header bodies are kept and repeated in the central directory.
 */
#include "jbZip.h"

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "sfx/uSFXderzip.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// Bytes read from a source file at a time, and the fill at which the encoder passes its buffer to
// the stream.
constexpr size_t kBlock = 10240;
// Codes are at most 13 bits wide, so they run from 0 to 8191.
constexpr int kTableSize = 8192;
// 0 to 255 stand for the single bytes and 256 announces a control code, so new strings start at
// 257.
constexpr int kFirstFree = 257;
// The largest size and offset the archive's 32-bit fields hold (all ones
// means "look in an extension" to readers, and no extension is written),
// and the most entries its 16-bit counts hold.
constexpr uint64_t kMaxZipField = 0xFFFFFFFEu;
constexpr size_t kMaxZipEntries = 0xFFFF;
constexpr size_t kMaxZipName = 0xFFFF;

// ------------------------------------------------------------ the files

struct TFileEntry {
    std::string Folder; // with its trailing "/", whatever its length
    std::string Name;
    // Taken from stat at first, then replaced in Zip by the number of bytes really read.
    uint64_t Size = 0;
    uint16_t Date = 0;
    uint16_t Time = 0;
};

// stat follows links, so a link to a plain file counts as a file; a path it cannot examine gives
// false.
bool IsFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

char LowerAsciiChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A file mask with "*" and "?", matched without case as Windows does;
// "*.*" matches every name.
bool MatchMask(const char* mask, const char* name)
{
    if (std::string(mask) == "*.*")
        return true;
    while (*mask) {
        if (*mask == '*') {
            ++mask;
            if (!*mask)
                return true;
            // Tries the rest of the mask on each tail of the name: "*.txt" against "a.TXT" fails
            // at "a" and matches from the dot on.
            for (const char* n = name; *n; ++n)
                if (MatchMask(mask, n))
                    return true;
            // The empty tail comes last, for a mask such as "a**" against "a", where the loop has
            // no character to visit.
            return MatchMask(mask, "");
        }
        if (!*name)
            return false;
        if (*mask != '?' && LowerAsciiChar(*mask) != LowerAsciiChar(*name))
            return false;
        ++mask;
        ++name;
    }
    return !*name;
}

// The matching files of a folder (plain files, hidden ones included), then
// the same mask in every sub-folder, depth first. Linked folders are not
// entered (a link loop would never end).
void MaskSearch(const std::string& folder, const std::string& mask, std::vector<std::string>& out)
{
    // The folder must end in "/", because names are joined straight onto it; the recursion adds
    // the slash itself.
    const QDir dir(QString::fromStdString(folder));
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& f : files) {
        const std::string name = f.toStdString();
        if (MatchMask(mask.c_str(), name.c_str()) && IsFile(folder + name))
            out.push_back(folder + name);
    }
    const QStringList subs = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& s : subs)
        MaskSearch(folder + s.toStdString() + "/", mask, out);
}

// Folds A to Z and the 22 letters of code page 1250 that have a case.
QString FoldName(const QString& text)
{
    // The two tables pair up by position, so a letter put into one needs its partner at the same
    // index in the other. A character found in neither stays as it is.
    static const char16_t upper[] = u"ÜÉĎÄČĚĹĽŽÔÖŮÝŤÁÍÓÚŇŠŘŔ";
    static const char16_t lower[] = u"üéďäčěĺľžôöůýťáíóúňšřŕ";
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') {
            c = QChar(u - 'A' + 'a');
            continue;
        }
        for (int i = 0; upper[i]; ++i)
            if (upper[i] == u) {
                c = QChar(lower[i]);
                break;
            }
    }
    return s;
}

// "?" and "*" in either text act as wildcards.
bool WildEqual(const QString& a, const QString& b)
{
    qsizetype i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const QChar x = a[i], y = b[i];
        // The first star reached in either text settles the matter, whatever follows it: "bo*k"
        // equals "book" and "boat" alike.
        if (x == '*' || y == '*')
            return true;
        if (x == '?' || y == '?')
            continue;
        if (x != y)
            return false;
    }
    // One text has run out, so the other may go on only with a star: "ab" equals "ab*" but not
    // "abc".
    if (i < a.size())
        return a[i] == '*';
    if (i < b.size())
        return b[i] == '*';
    return true;
}

// Name part (before the first dot) and extension (at most 3 characters
// after the last dot).
std::pair<QString, QString> NameAndExt(const QString& fileName)
{
    // "Book.v2.html" gives "book" and "htm"; a name without a dot gives an empty extension.
    const qsizetype first = fileName.indexOf('.');
    const qsizetype last = fileName.lastIndexOf('.');
    const QString name = first < 0 ? fileName : fileName.left(first);
    const QString ext = last < 0 ? QString() : fileName.mid(last + 1, 3);
    return {FoldName(name), FoldName(ext)};
}

// Gives the absolute folder that holds the path, so relative and absolute spellings can be
// compared; the root already ends in "/".
std::string ExpandedFolder(const std::string& path)
{
    QString f = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (!f.endsWith('/'))
        f += '/';
    return f.toStdString();
}

// Packs local time into the two DOS fields, with years counted from 1980 and seconds halved. 15
// March 2024 gives (44 << 9) | (3 << 5) | 15 = 22639.
void DosDateTime(time_t t, uint16_t& date, uint16_t& time)
{
    struct tm tmv;
    localtime_r(&t, &tmv);
    // The year field cannot go below 1980, so earlier times become midnight of 1 January 1980.
    if (tmv.tm_year < 80) {
        date = (0 << 9) | (1 << 5) | 1;
        time = 0;
        return;
    }
    date = static_cast<uint16_t>(((tmv.tm_year - 80) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
    time = static_cast<uint16_t>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

// ------------------------------------------------------ the LZW encoder

class TShrinker {
public:
    // The stream is only borrowed and has to outlive the last write of the encoder.
    explicit TShrinker(TStream& out) : m_out(out) { m_buffer.reserve(kBlock); }

    // Has to run before each entry, because a reader starts each one with an empty table. The
    // strings form a tree: m_child is a string's first extension, m_sibling the next extension of
    // the same prefix, m_suffix its last byte, and -1 ends a list. The bit state is set by the
    // first Byte.
    void Reset()
    {
        for (int i = 0; i < kTableSize; ++i) {
            m_child[i] = -1;
            m_sibling[i] = -1;
            m_suffix[i] = static_cast<uint8_t>(i < 256 ? i : 0);
        }
        for (int i = kFirstFree; i < kTableSize; ++i)
            m_free[i] = static_cast<int16_t>(i);
        m_nextFree = kFirstFree;
        m_tableFull = false;
        m_first = true;
    }

    // Holds the longest known string in m_lastCode and puts its code out only when the next byte
    // cannot extend it. The input "ababa" puts out 97, 98 and 257, then 97 from End, while 257
    // becomes "ab", 258 "ba" and 259 "aba".
    void Byte(uint8_t b)
    {
        if (m_first) {
            m_acc = 0;
            m_accBits = 0;
            m_codeSize = 9;
            m_maxCode = 511;
            m_lastCode = b;
            m_first = false;
            return;
        }
        // The pending code goes out before the clearing, which may remove its string; 256 and 2
        // then tell the reader to clear its own table at the same point.
        if (m_tableFull) {
            PutCode(m_lastCode);
            PutCode(256);
            PutCode(2);
            PartialClear();
            AddString(m_lastCode, b);
            m_lastCode = b;
            return;
        }
        for (int c = m_child[m_lastCode]; c != -1; c = m_sibling[c]) {
            if (m_suffix[c] == b) {
                m_lastCode = c;
                return;
            }
        }
        PutCode(m_lastCode);
        AddString(m_lastCode, b);
        m_lastCode = b;
        // The next free code no longer fits the width. Once 511 has been given out, 512 is above
        // the limit, so 256 and 1 go out still in 9 bits, then the width becomes 10 and the limit
        // 1023. Widening before the notice would put the reader out of step.
        if (!m_tableFull && m_free[m_nextFree] > m_maxCode && m_codeSize < 13) {
            PutCode(256);
            PutCode(1);
            ++m_codeSize;
            m_maxCode = (1 << m_codeSize) - 1;
        }
    }

    // Puts out the string still pending and pads the last byte with zero bits. Without it the tail
    // of the entry would stay in the buffer.
    void End()
    {
        if (m_first)
            return; // an empty file
        PutCode(m_lastCode);
        if (m_accBits > 0)
            m_buffer.push_back(static_cast<char>(m_acc & 0xFF));
        m_acc = 0;
        m_accBits = 0;
        Flush();
    }

private:
    // Packs codes from the lowest bit up. At most 7 bits wait from before and a code adds at most
    // 13, so 32 bits are enough. Code 65 in 9 bits gives the byte 65 and leaves one bit waiting.
    void PutCode(int code)
    {
        m_acc |= static_cast<uint32_t>(code) << m_accBits;
        m_accBits += m_codeSize;
        while (m_accBits >= 8) {
            m_buffer.push_back(static_cast<char>(m_acc & 0xFF));
            m_acc >>= 8;
            m_accBits -= 8;
            if (m_buffer.size() >= kBlock)
                Flush();
        }
    }

    void Flush()
    {
        if (!m_buffer.empty())
            m_out.WriteBuffer(m_buffer.data(), static_cast<int64_t>(m_buffer.size()));
        m_buffer.clear();
    }

    // Gives the next free code to the prefix extended by b and hangs it at the end of the prefix's
    // list. Taking the last free code marks the table full, which the next Byte acts on.
    void AddString(int prefix, uint8_t b)
    {
        if (m_nextFree < kTableSize) {
            const int c = m_free[m_nextFree++];
            m_child[c] = -1;
            m_sibling[c] = -1;
            m_suffix[c] = b;
            if (m_child[prefix] == -1) {
                m_child[prefix] = static_cast<int16_t>(c);
            } else {
                int last = m_child[prefix];
                while (m_sibling[last] != -1)
                    last = m_sibling[last];
                m_sibling[last] = static_cast<int16_t>(c);
            }
        }
        if (m_nextFree >= kTableSize)
            m_tableFull = true;
    }

    // Unlinks and marks every node without children; nodes with children
    // stay (pruned in turn).
    void Prune(int parent)
    {
        int prev = -1;
        int c = m_child[parent];
        while (c != -1) {
            // Read before the unlinking below resets the sibling link.
            const int next = m_sibling[c];
            // Tested before going down, so a node that loses its last child in this pass stays
            // until the next clearing. The reader has to free the same set of codes.
            if (m_child[c] == -1) {
                if (prev == -1)
                    m_child[parent] = static_cast<int16_t>(next);
                else
                    m_sibling[prev] = static_cast<int16_t>(next);
                m_sibling[c] = -1;
                m_marked[c] = true;
            } else {
                Prune(c);
                prev = c;
            }
            c = next;
        }
    }

    void PartialClear()
    {
        m_marked.fill(false);
        for (int i = 0; i < 256; ++i)
            Prune(i);
        // Fills the free list from its end, which leaves the freed codes in ascending order. If
        // only 300 and 400 were freed they would sit at 8190 and 8191, and 300 would be given out
        // first. The order decides which code a string gets, so the reader must arrive at the same
        // one.
        int pos = kTableSize;
        for (int n = kTableSize - 1; n >= kFirstFree; --n)
            if (m_marked[n])
                m_free[--pos] = static_cast<int16_t>(n);
        m_nextFree = pos;
        if (pos < kTableSize)
            m_tableFull = false;
    }

    TStream& m_out;
    std::string m_buffer;
    int16_t m_child[kTableSize];
    int16_t m_sibling[kTableSize];
    uint8_t m_suffix[kTableSize];
    // The codes to give out, read from m_nextFree upwards; entries below it are in use.
    int16_t m_free[kTableSize + 1] = {};
    std::array<bool, kTableSize> m_marked{};
    int m_nextFree = kFirstFree;
    bool m_tableFull = false;
    bool m_first = true;
    int m_codeSize = 9;
    int m_maxCode = 511;
    // The code of the string matched so far and not yet put out.
    int m_lastCode = 0;
    uint32_t m_acc = 0;
    int m_accBits = 0;
};

// Low byte first, as zip fields are: 0x0102 goes out as 02 01.
void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Bytes 4 to 29 of a local header.
std::string HeaderBody(uint16_t method, const TFileEntry& e, uint32_t crc, uint64_t compressed)
{
    // These 26 bytes are the same in a local header and in the central directory, so one string
    // serves both. The casts narrow the values, and Zip checks the limits beforehand.
    std::string s;
    Put16(s, 10);
    Put16(s, 0);
    Put16(s, method);
    Put16(s, e.Time);
    Put16(s, e.Date);
    Put32(s, crc);
    Put32(s, static_cast<uint32_t>(compressed));
    Put32(s, static_cast<uint32_t>(e.Size));
    Put16(s, static_cast<uint32_t>(e.Name.size()));
    Put16(s, 0);
    return s;
}

// The result is 30 bytes plus the name, the figure Zip uses to find where the data begins.
std::string LocalHeader(const std::string& body, const std::string& name)
{
    std::string s;
    Put32(s, sfx::kLocalHeaderSig);
    return s + body + name;
}

} // namespace

// A message box needs a QApplication; a program without one gets the text on stderr. The call
// returns normally, so the caller has to stop by itself where it must.
void TZip::Error(const std::string& message)
{
    if (OnError) {
        OnError(this, message);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, QString(), QString::fromStdString(message), QMessageBox::Ok);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

void TZip::Zip(const std::string& arcName, const std::vector<std::string>& fileList, const std::string& baseDir)
{
    // 1. Collecting the files.
    struct stat st;
    if (::stat(arcName.c_str(), &st) == 0 && !Overwrite) {
        Error("No overwite rights for file " + arcName + "!");
        return;
    }
    std::string base = baseDir;
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::vector<std::string> collected;
    if (!base.empty() && IsFolder(base)) {
        if (fileList.empty()) {
            // An empty list means the whole folder with its sub-folders.
            MaskSearch(base, "*.*", collected);
        } else {
            for (const std::string& line : fileList) {
                if (line.empty())
                    continue;
                // A line without a star is a path used as it stands, not joined to the base
                // folder. A line with a star is a mask for the base folder and those below it, and
                // is passed over if it also holds a "/".
                if (line.find('*') == std::string::npos) {
                    if (IsFile(line))
                        collected.push_back(line);
                } else if (line.find('/') == std::string::npos) {
                    MaskSearch(base, line, collected);
                }
            }
        }
    } else {
        if (fileList.empty()) {
            Error("No files for compress !");
            return;
        }
        for (const std::string& line : fileList)
            if (!line.empty() && IsFile(line))
                collected.push_back(line);
    }

    // 2. The entry list, sorted by name; a later file of one name wins.
    const std::string arcFolder = ExpandedFolder(arcName);
    const auto arcParts = NameAndExt(QFileInfo(QString::fromStdString(arcName)).fileName());
    // Keyed by the bare name, because the folder is not written to the archive and two entries of
    // one name could not be told apart.
    std::map<std::string, TFileEntry> entries;
    for (const std::string& path : collected) {
        struct stat fs;
        if (::stat(path.c_str(), &fs) != 0 || !S_ISREG(fs.st_mode))
            continue;
        const QFileInfo info(QString::fromStdString(path));
        const std::string name = info.fileName().toStdString();
        const std::string folder = ExpandedFolder(path);
        // Keeps the archive from packing itself, as an older one may lie in the folder being
        // searched.
        if (folder == arcFolder) {
            const auto parts = NameAndExt(info.fileName());
            if (WildEqual(parts.first, arcParts.first) && WildEqual(parts.second, arcParts.second))
                continue;
        }
        TFileEntry e;
        e.Folder = folder;
        e.Name = name;
        e.Size = static_cast<uint64_t>(fs.st_size);
        DosDateTime(fs.st_mtime, e.Date, e.Time);
        entries[e.Name] = e;
    }
    if (entries.empty()) {
        Error("No files !");
        return;
    }
    // What the format cannot hold is refused before anything is written.
    if (entries.size() > kMaxZipEntries) {
        Error("Demasiados archivos para un archivo zip (" + std::to_string(kMaxZipEntries) + " como máximo)");
        return;
    }
    // Reckons with the plain sizes, the most the entries can take, since shrunk data that is no
    // smaller gets replaced. The central directory is checked later, when its size is known.
    uint64_t archiveEnd = 0;
    for (const auto& [key, e] : entries) {
        if (e.Name.size() > kMaxZipName) {
            Error("El nombre es demasiado largo para un archivo zip: " + e.Folder + e.Name);
            return;
        }
        if (e.Size > kMaxZipField) {
            Error("El archivo es demasiado grande para un archivo zip (4 GB como máximo): " + e.Folder + e.Name);
            return;
        }
        archiveEnd += 30 + e.Name.size() + e.Size;
    }
    if (archiveEnd > kMaxZipField) {
        Error("El archivo zip pasaría de 4 GB: " + arcName);
        return;
    }

    // 3. The archive.
    std::unique_ptr<TFileStream> arc;
    try {
        arc = std::make_unique<TFileStream>(arcName, TFileStream::fmCreate);
    } catch (const EFCreateError&) {
        // The readable Spanish text, naming the archive.
        const std::string message = "No se puede crear el archivo " + arcName;
        // Reported first and raised afterwards, so a caller with OnError set gets both.
        Error(message);
        throw EFCreateError(message);
    }
    // A file that grew past the format's limits after it was listed: the
    // archive is given up and removed.
    auto giveUp = [&](const std::string& message) {
        // The shrinker still refers to this stream, so the callers return at once after giving up.
        arc.reset();
        std::remove(arcName.c_str());
        Error(message);
    };
    // One encoder serves the whole archive; Reset readies its tables for each entry.
    auto shrinker = std::make_unique<TShrinker>(*arc);
    std::unique_ptr<char[]> block(new char[kBlock]);
    struct TWritten {
        std::string body;
        std::string name;
        uint64_t offset;
    };
    std::vector<TWritten> written;

    // 4. The entries.
    for (auto& [key, e] : entries) {
        const std::string path = e.Folder + e.Name;
        std::unique_ptr<TFileStream> in;
        try {
            in = std::make_unique<TFileStream>(path, TFileStream::fmOpenRead);
        } catch (const EStreamError&) {
            // The entry is left out and the archive goes on; the end record counts the entries
            // written, not those listed.
            Error("Cannot open " + path.substr(0, 92) + ". Ignore ...");
            continue;
        }
        const int64_t entryPos = arc->Position();
        // An entry at 0 named "a.txt" has its data at 0 + 30 + 5 = 35.
        const int64_t dataPos = entryPos + 30 + static_cast<int64_t>(e.Name.size());
        // Holds the place with zero CRC and size. The final header has the same length, so the
        // data need not move.
        arc->WriteBytes(LocalHeader(HeaderBody(1, e, 0, 0), e.Name));
        shrinker->Reset();

        // 5. Reading, CRC, progress and the encoder.
        const int64_t length = in->Size();
        uint32_t crc = 0xFFFFFFFFu;
        int64_t done = 0;
        int lastProgress = 0;
        for (;;) {
            const int64_t got = in->Read(block.get(), kBlock);
            if (got <= 0)
                break;
            const auto* bytes = reinterpret_cast<const uint8_t*>(block.get());
            for (int64_t i = 0; i < got; ++i) {
                ++done;
                // Percent of this file, rounded to the nearest: 2 bytes of 3 give (400 + 3) / 6 =
                // 67. The divisor is kept at 1 or more, and a file that grows while it is read
                // stays at 100.
                const int progress =
                    std::min(100, static_cast<int>((done * 200 + length) / (2 * std::max<int64_t>(length, 1))));
                if (progress > lastProgress && OnProgress) {
                    OnProgress(this, static_cast<int16_t>(progress));
                    lastProgress = progress;
                }
                if (!StoreOnly)
                    shrinker->Byte(bytes[i]);
            }
            crc = sfx::UpdateCrcBuffer(bytes, static_cast<size_t>(got), crc);
        }
        // The CRC starts as all ones and is inverted at the end, as zip defines it.
        crc = ~crc;
        e.Size = static_cast<uint64_t>(done);
        // The plain size is the one to test, because the entry ends up no longer than that
        // whichever method is kept.
        if (e.Size > kMaxZipField || static_cast<uint64_t>(entryPos) + 30 + e.Name.size() + e.Size > kMaxZipField) {
            giveUp("El archivo es demasiado grande para un archivo zip (4 GB como máximo): " + path);
            return;
        }
        if (!StoreOnly)
            shrinker->End();

        // Correct only after End has flushed the encoder.
        uint64_t compressed = static_cast<uint64_t>(arc->Position() - dataPos);
        uint16_t method = 1;
        // A one-byte file shrinks to 9 bits, thus 2 bytes, and is stored instead; an empty file is
        // stored too.
        if (StoreOnly || compressed >= e.Size) {
            method = 0;
            compressed = e.Size;
        }
        const std::string body = HeaderBody(method, e, crc, compressed);
        arc->SetPosition(entryPos);
        arc->WriteBytes(LocalHeader(body, e.Name));
        if (method == 0) {
            // Cuts off the shrunk data, which may be longer than the plain copy that takes its
            // place.
            arc->SetSize(dataPos);
            arc->SetPosition(dataPos);
            in->SetPosition(0);
            int64_t left = static_cast<int64_t>(e.Size);
            // Stops at the size in the header even if the file has grown since the first reading.
            while (left > 0) {
                const int64_t got = in->Read(block.get(), std::min<int64_t>(left, kBlock));
                if (got <= 0)
                    break;
                arc->WriteBuffer(block.get(), got);
                left -= got;
            }
        }
        // Rewriting the header left the position in front of the shrunk data; the next entry or
        // the central directory has to start behind it.
        arc->SetPosition(dataPos + static_cast<int64_t>(compressed));
        written.push_back({body, e.Name, static_cast<uint64_t>(entryPos)});
    }

    // 10. The central directory and the end record.
    const int64_t cdOffset = arc->Position();
    std::string cd;
    for (const auto& w : written) {
        // The shared body sits between the version field and the fields found only here, which end
        // in the offset of the local header.
        Put32(cd, sfx::kCentralHeaderSig);
        Put16(cd, 10);
        cd += w.body;
        Put16(cd, 0);
        Put16(cd, 0);
        Put16(cd, 0);
        Put32(cd, 32);
        Put32(cd, static_cast<uint32_t>(w.offset));
        cd += w.name;
    }
    // Tested before the end record is added, so both the offset and the size of the directory fit
    // their 32-bit fields.
    if (static_cast<uint64_t>(cdOffset) + cd.size() > kMaxZipField) {
        giveUp("El archivo zip pasaría de 4 GB: " + arcName);
        return;
    }
    // Taken now, because the end record goes into the same string and does not count as directory.
    const uint32_t cdSize = static_cast<uint32_t>(cd.size());
    Put32(cd, sfx::kEndRecordSig);
    Put16(cd, 0);
    Put16(cd, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same here.
    Put16(cd, static_cast<uint32_t>(written.size()));
    Put16(cd, static_cast<uint32_t>(written.size()));
    Put32(cd, cdSize);
    Put32(cd, static_cast<uint32_t>(cdOffset));
    Put16(cd, 0);
    arc->WriteBytes(cd);
}
