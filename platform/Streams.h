#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Streams in the manner of the class library: a position, a size,
// Read/Write that may move fewer bytes, ReadBuffer/WriteBuffer that raise
// when they cannot move them all, and little-endian helpers.

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Moves up to count bytes; returns how many were moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t Remaining() const { return Size() - Position(); }

    // Raise EReadError / EWriteError when not every byte moves.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies count bytes from source (all of it from its start when count is 0);
    // returns the number copied.
    int64_t CopyFrom(TStream& source, int64_t count);

    uint8_t ReadByte();
    uint16_t ReadWord();
    int16_t ReadSmallInt() { return static_cast<int16_t>(ReadWord()); }
    uint32_t ReadDWord();
    int32_t ReadInteger() { return static_cast<int32_t>(ReadDWord()); }
    std::string ReadBytes(int64_t count);

    void WriteByte(uint8_t v);
    void WriteWord(uint16_t v);
    void WriteSmallInt(int16_t v) { WriteWord(static_cast<uint16_t>(v)); }
    void WriteDWord(uint32_t v);
    void WriteInteger(int32_t v) { WriteDWord(static_cast<uint32_t>(v)); }
    void WriteBytes(const std::string& bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }

protected:
    // What WriteBuffer raises when not every byte moved.
    virtual std::string WriteFailureText() const { return "Error de escritura del flujo"; }
};

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : m_data(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }
    void SetSize(int64_t newSize) override;

    void Clear() { m_data.clear(); m_pos = 0; }
    const char* Memory() const { return m_data.data(); }
    char* Memory() { return m_data.data(); }
    const std::string& Bytes() const { return m_data; }
    std::string TakeBytes() { m_pos = 0; return std::move(m_data); }

    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& target) const;
    void SaveToFile(const std::string& fileName) const;

private:
    std::string m_data;
    int64_t m_pos = 0;
};

// A stream over a file. Paths are UTF-8.
class TFileStream : public TStream {
public:
    enum Mode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

    // Raises EFOpenError ("No se puede abrir el archivo <name>") or
    // EFCreateError ("No se puede crear el archivo <name>"). A file that
    // fmCreate makes new gets no more than `rights` (less the umask).
    TFileStream(const std::string& fileName, Mode mode, unsigned rights = 0666);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override;
    void SetSize(int64_t newSize) override;

    // Flushes to the disk; raises EWriteError when that fails.
    void Flush();
    const std::string& FileName() const { return m_fileName; }

protected:
    // Names the file and why the system refused the write.
    std::string WriteFailureText() const override;

private:
    std::string m_fileName;
    int m_fd = -1;
    int m_writeError = 0; // errno of the last write that moved fewer bytes
};
