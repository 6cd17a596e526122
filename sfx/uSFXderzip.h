#pragma once
// Zip reading core: the local-header walk, traditional zip decryption,
// CRC-32 and the DEFLATE decoder. Shared by the authoring program (tool
// download) and the self-extracting stub; it stands on nothing but the C++
// library and POSIX file calls.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sfx {

// ---------------------------------------------------------------- CRC-32

// Builds the 256-entry table (and the derived tables of the fast update).
// Idempotent and cheap after the first call; every CRC routine calls it.
void MakeCrcTable();
// One byte through the running CRC (start value all ones, not complemented).
uint32_t UpdateCrc(uint8_t byte, uint32_t crc);
// A buffer through the running CRC.
uint32_t UpdateCrcBuffer(const void* data, size_t count, uint32_t crc);
// The finished CRC-32 of a whole buffer (start all ones, final complement).
uint32_t Crc32(const void* data, size_t count);

// ------------------------------------------------ traditional encryption

class TZipKeys {
public:
    void InitKeys(const std::string& password);
    void UpdateKeys(uint8_t plain);
    uint8_t DecryptByte() const;
    // Decrypts count bytes in place (P = C xor DecryptByte, then UpdateKeys(P)).
    void Decrypt(uint8_t* data, size_t count);
    // Encrypts in place (used by tests and fixtures).
    void Encrypt(uint8_t* data, size_t count);

private:
    uint32_t m_key0 = 0, m_key1 = 0, m_key2 = 0;
};

// Decrypts the 12-byte header with the password; true when its last byte
// equals the check byte (high byte of the DOS time when flag bit 3 is set,
// else the high byte of the CRC-32). The keys are left ready for the data.
// An empty password always fails.
bool CheckPasswordHeader(const uint8_t header[12], uint16_t flags, const std::string& password,
                         uint16_t dosTime, uint32_t crc, TZipKeys& keys);

// ------------------------------------------------------- bytes in, out

// Where compressed bytes come from. ReadSome returns 0 at the end.
class TZipSource {
public:
    virtual ~TZipSource() = default;
    virtual size_t ReadSome(uint8_t* buffer, size_t capacity) = 0;
};

// Where decoded bytes go. Put may raise (a failed write).
class TZipSink {
public:
    virtual ~TZipSink() = default;
    virtual void Put(const uint8_t* data, size_t count) = 0;
};

class TPendingFile;

// A sink that writes into a file being made (uSFXfiles.h).
class TPendingFileSink : public TZipSink {
public:
    explicit TPendingFileSink(TPendingFile& file) : m_file(file) {}
    void Put(const uint8_t* data, size_t count) override;

private:
    TPendingFile& m_file;
};

// Raised by TCrcSink when the output would pass its limit: it stops the
// decoding at once.
struct EOutputFull {};

// A sink that runs every byte through the CRC before handing it on. It
// takes at most `limit` bytes (an entry's declared size): the part of a
// Put that fits is handed on, then EOutputFull is raised.
class TCrcSink : public TZipSink {
public:
    explicit TCrcSink(TZipSink* next, uint64_t limit = UINT64_MAX) : m_next(next), m_limit(limit) {}
    void Put(const uint8_t* data, size_t count) override;
    uint32_t Crc() const { return ~m_crc; }
    uint64_t Count() const { return m_count; }

private:
    TZipSink* m_next;
    uint64_t m_limit;
    uint32_t m_crc = 0xFFFFFFFFu;
    uint64_t m_count = 0;
};

// A sink that collects the bytes in memory.
class TStringSink : public TZipSink {
public:
    void Put(const uint8_t* data, size_t count) override { bytes.append(reinterpret_cast<const char*>(data), count); }
    std::string bytes;
};

// A source over bytes in memory.
class TMemorySource : public TZipSource {
public:
    explicit TMemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
    size_t ReadSome(uint8_t* buffer, size_t capacity) override;

private:
    std::string m_bytes;
    size_t m_pos = 0;
};

// ------------------------------------------------------------- DEFLATE

enum class TInflateResult {
    irOk,        // a final block was decoded
    irTruncated, // the compressed bytes ended inside the stream
    irBadData    // invalid block type, code, table or distance
};

// Decodes a raw DEFLATE stream from source into sink. What was decoded
// before an error has been handed to the sink.
TInflateResult InflateEntry(TZipSource& source, TZipSink& sink);

// Copies every byte of source into sink (the data of a Stored entry).
void CopyStoredEntry(TZipSource& source, TZipSink& sink);

// ------------------------------------------------------ archive files

// A file opened read-only; positioned reads. Closes itself.
class TZipFile {
public:
    TZipFile() = default;
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    bool Open(const std::string& path);
    // Closes the file; false when closing failed.
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const;
    // Reads up to count bytes at pos; returns how many were read.
    size_t ReadAt(uint64_t pos, void* buffer, size_t count) const;

private:
    int m_fd = -1;
};

// The compressed data of one entry: at most `count` bytes from `pos`,
// deciphered on arrival when keys are given; stops at the end of the file.
class TEntrySource : public TZipSource {
public:
    TEntrySource(const TZipFile& file, uint64_t pos, uint64_t count, TZipKeys* keys)
        : m_file(file), m_pos(pos), m_remaining(count), m_keys(keys) {}
    size_t ReadSome(uint8_t* buffer, size_t capacity) override;

private:
    const TZipFile& m_file;
    uint64_t m_pos;
    uint64_t m_remaining;
    TZipKeys* m_keys;
};

constexpr uint32_t kLocalHeaderSig = 0x04034B50u;
constexpr uint32_t kCentralHeaderSig = 0x02014B50u;
constexpr uint32_t kEndRecordSig = 0x06054B50u;
constexpr uint32_t kZip64EndRecordSig = 0x06064B50u;
constexpr uint32_t kDescriptorSig = 0x08074B50u;

// One local entry as the walk finds it.
struct TZipEntry {
    uint64_t headerPos = 0;      // offset of the local header in the file
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0; // data bytes, 12-byte encryption header included
    uint64_t size = 0;
    std::string name;            // up to its first zero byte
    uint64_t dataPos = 0;        // first byte after name and extra field
    uint64_t nextPos = 0;        // where the next local header starts

    bool Encrypted() const { return flags & 1; }
};

// Walks the local headers of an archive that starts at `base` in the file.
// Entries whose sizes sit in a data descriptor (flag bit 3, or sizes kept
// in a Zip64 field) take them from the central directory.
//
// Every step moves forward: the walk visits at most one entry per 30 bytes
// of the file, and a size that would lead back to the same or an earlier
// position ends it as damage. A walk ends well only where the central
// directory (or the end record of an empty archive) begins, and only when
// every entry that the central directory lists was reached on the way.
class TZipWalker {
public:
    enum TStep {
        wsEntry,       // entry filled in
        wsEnd,         // the central directory: every entry was reached
        wsDamaged,     // the walk cannot go on: cut short, something else where a header
                       // should be, a size that does not move forward, or entries of the
                       // central directory that the walk never reached
        wsEmptyName,   // an entry with an empty name
        wsUnknownSize  // sizes in a data descriptor and no central directory entry for it
    };

    TZipWalker(const TZipFile& file, uint64_t base);
    // Once the walk has ended, every further call gives the same answer.
    TStep Next(TZipEntry& entry);

private:
    struct TCentralInfo {
        uint32_t crc;
        uint64_t compressedSize;
        uint64_t size;
    };
    TStep Step(TZipEntry& entry);
    void LoadCentralDirectory();
    bool EveryCentralEntryReached();

    const TZipFile& m_file;
    uint64_t m_base;
    uint64_t m_pos;
    bool m_ended = false;
    TStep m_endStep = wsEnd;
    std::vector<uint64_t> m_reached; // header positions, ascending
    bool m_centralLoaded = false;
    std::map<uint64_t, TCentralInfo> m_central; // by local header offset in the file
};

// ------------------------------------------------ list and extract

// Appends the names of every entry, in archive order, up to where the walk
// ends (the central directory, or damage). Null list: nothing.
void ListZipEntries(const std::string& archiveName, std::vector<std::string>* list);

enum class TExtractResult {
    erOk,
    erExists,         // DestName exists and Overwrite is false
    erNoArchive,      // the archive cannot be opened
    erNotFound,       // no entry of that name
    erPassword,       // encrypted and the password is missing or wrong
    erMethod,         // method other than Stored and deflated
    erDamaged,        // the data does not decode, passes its declared size, or its CRC-32 differs
    erWriteFailed     // the destination cannot be created or written
};

// Extracts every entry named exactly EntryName to DestName (a later entry
// of the same name wins). Each one is written under a temporary name in
// the destination folder and renamed over DestName only when its CRC-32
// checks; a failed entry leaves DestName as it was. ResultName is DestName
// when an entry was written, else empty. Returns the outcome of the last
// matching entry (erOk when any entry was written and none failed after it).
TExtractResult ExtractZipEntry(const std::string& archiveName, const std::string& entryName,
                               const std::string& destName, std::string& resultName, bool overwrite,
                               const std::string& password);

} // namespace sfx
