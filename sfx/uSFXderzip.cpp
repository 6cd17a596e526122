// The zip reading core: CRC-32, traditional decryption, the local-header
// walk, listing and extracting entries.
#include "uSFXderzip.h"

#include "uSFXfiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace sfx {

// ---------------------------------------------------------------- CRC-32

namespace {

// Row 0 is the plain one-byte table; row k holds the effect of a byte that is followed by k zero
// bytes, so eight lookups can be combined in one step. MakeCrcTable fills it once and the CRC
// routines only read it.
uint32_t g_crcTable[8][256];

inline uint32_t Load32(const uint8_t* p)
{
    // Assembled byte by byte, so the address need not be aligned and the host's byte order does
    // not matter: 50 4B 03 04 gives 0x04034B50.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Load16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint64_t Load64(const uint8_t* p)
{
    return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32;
}

} // namespace

void MakeCrcTable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            g_crcTable[0][n] = c;
        }
        // Tables for eight bytes a step.
        for (uint32_t n = 0; n < 256; ++n)
            for (int k = 1; k < 8; ++k)
                g_crcTable[k][n] = (g_crcTable[k - 1][n] >> 8) ^ g_crcTable[0][g_crcTable[k - 1][n] & 0xFF];
    });
}

uint32_t UpdateCrc(uint8_t byte, uint32_t crc)
{
    MakeCrcTable();
    return g_crcTable[0][(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The start value and the final complement are left to the caller, so data may be fed in pieces:
// passing each result back in as crc gives the same value as one call over the whole. A count of 0
// returns crc unchanged.
uint32_t UpdateCrcBuffer(const void* data, size_t count, uint32_t crc)
{
    MakeCrcTable();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const auto& t = g_crcTable;
    while (count >= 8) {
        // The running CRC affects only the first four of the eight bytes. The oldest byte has
        // seven more behind it and so goes through t[7]; the newest goes through t[0].
        const uint32_t lo = crc ^ Load32(p);
        const uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count--)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t Crc32(const void* data, size_t count)
{
    return ~UpdateCrcBuffer(data, count, 0xFFFFFFFFu);
}

void TCrcSink::Put(const uint8_t* data, size_t count)
{
    // m_count never passes m_limit, so this subtraction cannot wrap, whereas m_count + count
    // could. With a limit of 100 and 90 bytes counted, a Put of 20 hands on 10 and then raises.
    const bool full = count > m_limit - m_count;
    const size_t take = full ? static_cast<size_t>(m_limit - m_count) : count;
    m_crc = UpdateCrcBuffer(data, take, m_crc);
    m_count += take;
    // Without a next sink the bytes are only counted and checksummed.
    if (m_next && take)
        m_next->Put(data, take);
    if (full)
        throw EOutputFull{};
}

size_t TMemorySource::ReadSome(uint8_t* buffer, size_t capacity)
{
    const size_t n = std::min(capacity, m_bytes.size() - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

// ------------------------------------------------ traditional encryption

void TZipKeys::InitKeys(const std::string& password)
{
    // The fixed start state of the traditional zip cipher. Setting all three keys here makes a
    // used object ready for another entry; an empty password leaves just this state.
    m_key0 = 305419896u;
    m_key1 = 591751049u;
    m_key2 = 878082192u;
    for (char ch : password)
        UpdateKeys(static_cast<uint8_t>(ch));
}

void TZipKeys::UpdateKeys(uint8_t plain)
{
    // Each key feeds on the one just updated: the second takes the low byte of the new first key,
    // the third the high byte of the new second key. Another order would give a different key
    // stream.
    m_key0 = UpdateCrc(plain, m_key0);
    m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
    m_key2 = UpdateCrc(static_cast<uint8_t>(m_key1 >> 24), m_key2);
}

uint8_t TZipKeys::DecryptByte() const
{
    // Keeping 16 bits makes both factors smaller than 65536, so their product fits in 32 bits.
    const uint32_t temp = (m_key2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void TZipKeys::Decrypt(uint8_t* data, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        data[i] ^= DecryptByte();
        // The keys advance on the plain byte, so the stream depends on all bytes before it. Data
        // must be passed in file order, without gaps or repeats, though the size of the pieces is
        // free.
        UpdateKeys(data[i]);
    }
}

void TZipKeys::Encrypt(uint8_t* data, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Saved before the xor overwrites it, because the keys must advance on plain bytes here
        // just as they do in Decrypt.
        const uint8_t plain = data[i];
        data[i] ^= DecryptByte();
        UpdateKeys(plain);
    }
}

bool CheckPasswordHeader(const uint8_t header[12], uint16_t flags, const std::string& password, uint16_t dosTime,
                         uint32_t crc, TZipKeys& keys)
{
    if (password.empty())
        return false;
    keys.InitKeys(password);
    // The caller's header stays untouched. All 12 bytes are decrypted, though only the last is
    // compared, because that brings the keys to the state the first data byte needs.
    uint8_t copy[12];
    std::memcpy(copy, header, 12);
    keys.Decrypt(copy, 12);
    const uint8_t check = (flags & 8) ? static_cast<uint8_t>(dosTime >> 8) : static_cast<uint8_t>(crc >> 24);
    // One byte is a weak test: about one wrong password in 256 passes it. The decoding and the CRC
    // comparison in ExtractZipEntry have to turn those down.
    return copy[11] == check;
}

// ------------------------------------------------------ archive files

TZipFile::~TZipFile()
{
    Close();
}

bool TZipFile::Open(const std::string& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st;
    // Opening a directory read-only succeeds on POSIX systems, so directories are refused here
    // rather than at the first read.
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

bool TZipFile::Close()
{
    if (m_fd < 0)
        return true;
    const bool ok = ::close(m_fd) == 0;
    // The descriptor is forgotten even when close fails, so the destructor does not close a number
    // that may since belong to another file.
    m_fd = -1;
    return ok;
}

uint64_t TZipFile::Size() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// pread leaves the file offset alone, so the walker and an entry source can share one open file.
// Short and interrupted reads are continued; a result below count means the end of the file or a
// read error, which the caller cannot tell apart.
size_t TZipFile::ReadAt(uint64_t pos, void* buffer, size_t count) const
{
    size_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(m_fd, p + done, count - done, static_cast<off_t>(pos + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t TEntrySource::ReadSome(uint8_t* buffer, size_t capacity)
{
    const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, m_remaining));
    if (want == 0)
        return 0;
    const size_t got = m_file.ReadAt(m_pos, buffer, want);
    // The file ended, or could not be read, before the declared count was reached. Dropping the
    // remainder makes later calls report the end as well.
    if (got == 0) {
        m_remaining = 0;
        return 0;
    }
    // Only the bytes that arrived are deciphered; running over the whole of want would push the
    // keys ahead of the data.
    if (m_keys)
        m_keys->Decrypt(buffer, got);
    m_pos += got;
    m_remaining -= got;
    return got;
}

// ---------------------------------------------------------------- walk

TZipWalker::TZipWalker(const TZipFile& file, uint64_t base) : m_file(file), m_base(base), m_pos(base) {}

// Fills m_central, keyed by where each local header lies in the file. The flag is set before
// anything can fail, so this runs once per walker; on a problem it returns with the entries
// gathered so far.
void TZipWalker::LoadCentralDirectory()
{
    m_centralLoaded = true;
    const uint64_t size = m_file.Size();
    if (size < 22 || size < m_base + 22)
        return;
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start within
    // this tail. Bytes before m_base are not searched.
    const uint64_t tailLen = std::min<uint64_t>(size - m_base, 65535 + 22);
    std::string tail(tailLen, '\0');
    if (m_file.ReadAt(size - tailLen, tail.data(), tailLen) != tailLen)
        return;
    const auto* t = reinterpret_cast<const uint8_t*>(tail.data());
    int64_t at = -1;
    // Goes backwards, so the signature nearest the end of the file is taken.
    for (int64_t i = static_cast<int64_t>(tailLen) - 22; i >= 0; --i) {
        if (Load32(t + i) == kEndRecordSig) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    const uint64_t endPos = size - tailLen + static_cast<uint64_t>(at);
    uint64_t cdSize = Load32(t + at + 12);
    uint64_t cdOffset = Load32(t + at + 16);
    uint64_t cdEnd = endPos;
    // A Zip64 end record: its locator sits just before the end record.
    if (endPos >= m_base + 20 + 56) {
        uint8_t loc[20];
        if (m_file.ReadAt(endPos - 20, loc, 20) == 20 && Load32(loc) == 0x07064B50u) {
            uint8_t rec[56];
            // The Zip64 record is accepted only in its 56-byte form directly before the locator;
            // otherwise the 32-bit values read above stay in force.
            if (m_file.ReadAt(endPos - 20 - 56, rec, 56) == 56 && Load32(rec) == kZip64EndRecordSig) {
                cdSize = Load64(rec + 40);
                cdOffset = Load64(rec + 48);
                cdEnd = endPos - 20 - 56;
            }
        }
    }
    // The directory must fit between m_base and the record that ends it. The first test keeps the
    // subtraction in the second from wrapping, and the 64 MiB cap bounds the allocation below.
    if (cdSize > cdEnd || cdEnd - cdSize < m_base || cdSize > (64u << 20))
        return;
    const uint64_t cdStart = cdEnd - cdSize;
    // Recorded offsets may not count from the start of the file, for instance when other bytes
    // precede the archive. If the directory is recorded at 500 but found at 1500, shift is 1000
    // and an entry recorded at 0 is stored under 1000.
    const int64_t shift = static_cast<int64_t>(cdStart) - static_cast<int64_t>(cdOffset);
    std::string cd(cdSize, '\0');
    if (m_file.ReadAt(cdStart, cd.data(), cdSize) != cdSize)
        return;
    const auto* c = reinterpret_cast<const uint8_t*>(cd.data());
    uint64_t p = 0;
    while (p + 46 <= cdSize && Load32(c + p) == kCentralHeaderSig) {
        TCentralInfo info;
        info.crc = Load32(c + p + 16);
        info.compressedSize = Load32(c + p + 20);
        info.size = Load32(c + p + 24);
        const unsigned nameLen = Load16(c + p + 28);
        const unsigned extraLen = Load16(c + p + 30);
        const unsigned commentLen = Load16(c + p + 32);
        uint64_t offset = Load32(c + p + 42);
        if (p + 46 + nameLen + extraLen > cdSize)
            break;
        // Zip64 extended information: the fields that are all ones, in order.
        const uint8_t* x = c + p + 46 + nameLen;
        for (unsigned q = 0; q + 4 <= extraLen;) {
            const unsigned id = Load16(x + q), len = Load16(x + q + 2);
            if (q + 4 + len > extraLen)
                break;
            if (id == 1) {
                unsigned r = q + 4;
                const unsigned end = q + 4 + len;
                // r moves only past values that are taken. If the offset alone is all ones, the
                // first 8 bytes are the offset, not a size.
                if (info.size == 0xFFFFFFFFu && r + 8 <= end) { info.size = Load64(x + r); r += 8; }
                if (info.compressedSize == 0xFFFFFFFFu && r + 8 <= end) { info.compressedSize = Load64(x + r); r += 8; }
                if (offset == 0xFFFFFFFFu && r + 8 <= end) { offset = Load64(x + r); r += 8; }
            }
            q += 4 + len;
        }
        m_central[static_cast<uint64_t>(static_cast<int64_t>(offset) + shift)] = info;
        p += 46 + nameLen + extraLen + commentLen;
    }
}

bool TZipWalker::EveryCentralEntryReached()
{
    if (!m_centralLoaded)
        LoadCentralDirectory();
    // Step appends positions while m_pos only grows, so m_reached is sorted as the binary search
    // requires.
    for (const auto& listed : m_central)
        if (!std::binary_search(m_reached.begin(), m_reached.end(), listed.first))
            return false;
    return true;
}

TZipWalker::TStep TZipWalker::Next(TZipEntry& entry)
{
    if (m_ended)
        return m_endStep;
    const TStep step = Step(entry);
    if (step != wsEntry) {
        m_ended = true;
        m_endStep = step;
    }
    return step;
}

TZipWalker::TStep TZipWalker::Step(TZipEntry& entry)
{
    uint8_t h[30];
    const size_t got = m_file.ReadAt(m_pos, h, 30);
    // The signature is looked at before the full 30 bytes are demanded: an empty archive is just a
    // 22-byte end record, so a short read can still be a proper end.
    const uint32_t sig = got >= 4 ? Load32(h) : 0;
    if (sig == kCentralHeaderSig || sig == kEndRecordSig || sig == kZip64EndRecordSig)
        return EveryCentralEntryReached() ? wsEnd : wsDamaged;
    if (got != 30 || sig != kLocalHeaderSig)
        return wsDamaged;
    entry = TZipEntry();
    entry.headerPos = m_pos;
    entry.flags = Load16(h + 6);
    entry.method = Load16(h + 8);
    entry.dosTime = Load16(h + 10);
    entry.dosDate = Load16(h + 12);
    entry.crc = Load32(h + 14);
    entry.compressedSize = Load32(h + 18);
    entry.size = Load32(h + 22);
    const unsigned nameLen = Load16(h + 26);
    const unsigned extraLen = Load16(h + 28);
    std::string name(nameLen, '\0');
    if (m_file.ReadAt(m_pos + 30, name.data(), nameLen) != nameLen)
        return wsDamaged;
    // nameLen keeps its stored value, because dataPos must also skip the bytes behind the zero.
    const size_t zero = name.find('\0');
    if (zero != std::string::npos)
        name.resize(zero);
    entry.name = name;
    if (entry.name.empty())
        return wsEmptyName;
    // The header was read whole, so the position lies inside the file and
    // these sums cannot wrap.
    entry.dataPos = m_pos + 30 + nameLen + extraLen;

    const bool descriptor = entry.flags & 8;
    if (descriptor || entry.compressedSize == 0xFFFFFFFFu || entry.size == 0xFFFFFFFFu) {
        if (!m_centralLoaded)
            LoadCentralDirectory();
        // Looked up by header position rather than by name, so several entries of one name each
        // get their own sizes.
        const auto it = m_central.find(m_pos);
        if (it == m_central.end())
            return wsUnknownSize;
        entry.crc = it->second.crc;
        entry.compressedSize = it->second.compressedSize;
        entry.size = it->second.size;
    }
    // Sizes from a Zip64 field may be anything: a sum that wraps would send
    // the walk back over headers it has already passed.
    uint64_t next = 0;
    if (__builtin_add_overflow(entry.dataPos, entry.compressedSize, &next) || (descriptor && next > UINT64_MAX - 24))
        return wsDamaged;
    if (descriptor) {
        // The descriptor: an optional signature, the CRC and two sizes of
        // 4 bytes (8 bytes each when the entry carries Zip64 sizes).
        uint8_t sig[4];
        const bool signed_ = m_file.ReadAt(next, sig, 4) == 4 && Load32(sig) == kDescriptorSig;
        // With data ending at 1000 and a signature present, the next header is tried at 1016 and
        // then at 1024; without one, at 1012 and 1020. If neither place shows a known signature,
        // the shorter form stands and the next Step judges what is there.
        const uint64_t candidates[2] = {next + (signed_ ? 16 : 12), next + (signed_ ? 24 : 20)};
        next = candidates[0];
        for (uint64_t cand : candidates) {
            uint8_t s[4];
            if (m_file.ReadAt(cand, s, 4) == 4 &&
                (Load32(s) == kLocalHeaderSig || Load32(s) == kCentralHeaderSig || Load32(s) == kEndRecordSig)) {
                next = cand;
                break;
            }
        }
    }
    if (next <= m_pos)
        return wsDamaged;
    entry.nextPos = next;
    m_reached.push_back(m_pos);
    m_pos = next;
    return wsEntry;
}

// ------------------------------------------------ list and extract

void ListZipEntries(const std::string& archiveName, std::vector<std::string>* list)
{
    if (!list)
        return;
    TZipFile file;
    if (!file.Open(archiveName))
        return;
    TZipWalker walker(file, 0);
    TZipEntry entry;
    while (walker.Next(entry) == TZipWalker::wsEntry)
        list->push_back(entry.name);
}

void TPendingFileSink::Put(const uint8_t* data, size_t count)
{
    m_file.Write(data, count);
}

namespace {

// Gives "a" for "a/b", "." for a bare name and "/" for "/b", so the result is never empty unless
// the path itself supplies an odd form.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// The walk goes on after a match, so a later entry of the same name can replace the earlier one.
// Failures set result and continue; after an earlier success, resultName stays filled even if the
// returned value is then an error.
TExtractResult ExtractZipEntry(const std::string& archiveName, const std::string& entryName,
                               const std::string& destName, std::string& resultName, bool overwrite,
                               const std::string& password)
{
    resultName.clear();
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone also counts as
    // existing.
    if (!overwrite && ::lstat(destName.c_str(), &st) == 0)
        return TExtractResult::erExists;
    TZipFile file;
    if (!file.Open(archiveName))
        return TExtractResult::erNoArchive;
    const std::string finalName = NameOf(destName);
    if (finalName.empty())
        return TExtractResult::erWriteFailed;

    TExtractResult result = TExtractResult::erNotFound;
    TZipWalker walker(file, 0);
    TZipEntry entry;
    while (walker.Next(entry) == TZipWalker::wsEntry) {
        if (entry.name != entryName)
            continue;
        TZipKeys keys;
        uint64_t dataPos = entry.dataPos;
        uint64_t count = entry.compressedSize;
        if (entry.Encrypted()) {
            uint8_t header[12];
            if (count < 12 || file.ReadAt(dataPos, header, 12) != 12) {
                result = TExtractResult::erDamaged;
                continue;
            }
            if (!CheckPasswordHeader(header, entry.flags, password, entry.dosTime, entry.crc, keys)) {
                result = TExtractResult::erPassword;
                continue;
            }
            // compressedSize includes the encryption header, and the keys have already moved past
            // it, so the source must start behind it.
            dataPos += 12;
            count -= 12;
        }
        if (entry.method != 0 && entry.method != 8) {
            result = TExtractResult::erMethod;
            continue;
        }
        const TFolderHandle folder = OpenFolder(FolderOf(destName));
        TPendingFile target;
        if (!target.Create(folder, finalName)) {
            result = TExtractResult::erWriteFailed;
            continue;
        }
        TPendingFileSink fileSink(target);
        // Bytes flow from the source, which deciphers, through the decoder into this sink and on
        // to the pending file. Using the declared size as the limit stops data that would expand
        // far beyond it.
        TCrcSink sink(&fileSink, entry.size);
        TEntrySource source(file, dataPos, count, entry.Encrypted() ? &keys : nullptr);
        bool decoded = true;
        try {
            if (entry.method == 0)
                CopyStoredEntry(source, sink);
            else
                decoded = InflateEntry(source, sink) == TInflateResult::irOk;
        } catch (const EWriteFailed&) {
            result = TExtractResult::erWriteFailed;
            continue;
        } catch (const EOutputFull&) {
            result = TExtractResult::erDamaged;
            continue;
        }
        // The count is compared too, since a stream can end properly and still be short. All of
        // this must precede Commit, or unchecked data would replace the destination.
        if (!decoded || sink.Crc() != entry.crc || sink.Count() != entry.size) {
            result = TExtractResult::erDamaged;
            continue;
        }
        if (!target.Commit()) {
            result = TExtractResult::erWriteFailed;
            continue;
        }
        resultName = destName;
        result = TExtractResult::erOk;
    }
    return result;
}

} // namespace sfx
