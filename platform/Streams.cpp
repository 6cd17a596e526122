/*
 * Moves bytes between memory, files and other streams behind the TStream interface. The base class
 * builds its exact-count and little-endian helpers on the virtual Read, Write and Seek that each
 * stream supplies. TMemoryStream tracks its own position, while TFileStream leaves it to the
 * kernel's descriptor and consults platform::filefaults when that is active. A short file write
 * leaves its reason in m_writeError, which WriteBuffer turns into the exception's text through
 * WriteFailureText.
 */
#include "platform/Streams.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // Read is called once, so a short count is final; the bytes it did move stay consumed. A count
    // of 0 never reaches Read.
    if (count < 0 || (count != 0 && Read(buffer, count) != count))
        throw EReadError("Error de lectura del flujo");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0 || (count != 0 && Write(buffer, count) != count))
        throw EWriteError(WriteFailureText());
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Since 0 stands for the whole source, a caller whose computed count may be 0 has to skip the
    // call itself.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buf[65536];
    int64_t done = 0;
    // 150000 bytes go as 65536, 65536 and 18928. If the source ends early ReadBuffer raises, with
    // the earlier blocks already written.
    while (done < count) {
        const int64_t n = std::min<int64_t>(sizeof buf, count - done);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        done += n;
    }
    return done;
}

uint8_t TStream::ReadByte()
{
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TStream::ReadWord()
{
    uint8_t b[2];
    ReadBuffer(b, 2);
    // Bytes 0x34, 0x12 give 0x1234 whatever the byte order of the machine.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadDWord()
{
    uint8_t b[4];
    ReadBuffer(b, 4);
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

std::string TStream::ReadBytes(int64_t count)
{
    // Checked before the string is allocated, so a damaged length raises instead of asking for a
    // huge block.
    if (count < 0 || count > Remaining())
        throw EReadError("Error de lectura del flujo");
    std::string s(static_cast<size_t>(count), '\0');
    ReadBuffer(s.data(), count);
    return s;
}

void TStream::WriteByte(uint8_t v) { WriteBuffer(&v, 1); }

void TStream::WriteWord(uint16_t v)
{
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    WriteBuffer(b, 2);
}

void TStream::WriteDWord(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // The position may lie past the end. With size 10, position 8 and count 5 this gives 2; from
    // position 12 it gives 0.
    const int64_t n = std::clamp<int64_t>(Size() - m_pos, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Growing fills any gap with zeros: size 4, position 6 and two bytes written make size 8, with
    // bytes 4 and 5 zero.
    if (m_pos + count > Size())
        m_data.resize(static_cast<size_t>(m_pos + count));
    std::memcpy(m_data.data() + m_pos, buffer, static_cast<size_t>(count));
    m_pos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = m_pos; break;
    case TSeekOrigin::soEnd: base = Size(); break;
    }
    const int64_t target = base + offset;
    // Only a negative target is refused; one past the end is kept, and the size changes at the
    // next write.
    if (target < 0)
        throw EStreamError("Posición no válida en el flujo");
    m_pos = target;
    return m_pos;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Tamaño no válido del flujo");
    m_data.resize(static_cast<size_t>(newSize));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    m_pos = std::min(m_pos, newSize);
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const int64_t n = source.Size();
    // The old contents are gone before the read starts, so a failed read doesn't bring them back.
    m_data.assign(static_cast<size_t>(n), '\0');
    m_pos = 0;
    source.ReadBuffer(m_data.data(), n);
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream f(fileName, TFileStream::fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    // Writes everything whatever m_pos is, starting at the target's current position.
    target.WriteBuffer(m_data.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    TFileStream f(fileName, TFileStream::fmCreate);
    SaveToStream(f);
    // The destructor ignores what close returns, so flushing here is what lets a late disk error
    // reach the caller.
    f.Flush();
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, Mode mode, unsigned rights) : m_fileName(fileName)
{
    // Keeps the descriptor from being inherited by programs this process executes.
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    if (mode != fmOpenRead && platform::filefaults::Active())
        if (const int e = platform::filefaults::Check(platform::filefaults::Op::Create, fileName)) {
            // Sets errno as a failed open would, for callers that look at it after the exception.
            errno = e;
            if (mode == fmCreate)
                throw EFCreateError("No se puede crear el archivo " + fileName);
            throw EFOpenError("No se puede abrir el archivo " + fileName);
        }
    m_fd = ::open(fileName.c_str(), flags, static_cast<mode_t>(rights & 0777));
    if (m_fd < 0) {
        if (mode == fmCreate)
            throw EFCreateError("No se puede crear el archivo " + fileName);
        throw EFOpenError("No se puede abrir el archivo " + fileName);
    }
    struct stat st {};
    // Opening a directory for reading succeeds, so it is refused here. The descriptor is closed by
    // hand because a constructor that throws never runs its destructor.
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw EFOpenError("No se puede abrir el archivo " + fileName);
    }
}

TFileStream::~TFileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, static_cast<size_t>(count - done));
        if (platform::filefaults::Active()) {
            // NoteCall may change errno, which the EINTR test below still needs.
            const int err = errno;
            platform::filefaults::NoteCall(platform::filefaults::Op::Read, m_fileName, n);
            errno = err;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, and the caller sees just a shorter
        // count.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    int fault = 0;
    // Without active faults the limit is the full count, and the loop goes on after partial writes
    // until it is reached.
    const int64_t limit = platform::filefaults::Active() && count > 0
        ? platform::filefaults::AllowedWrite(m_fileName, count, fault)
        : count;
    int refused = 0;
    while (done < limit) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(limit - done));
        if (platform::filefaults::Active()) {
            const int err = errno;
            platform::filefaults::NoteCall(platform::filefaults::Op::Write, m_fileName, n);
            errno = err;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refused = errno;
        if (n <= 0)
            break;
        done += n;
    }
    // With count 100 and limit 40, all 40 go out and `fault` becomes the reason; a real error
    // before the limit keeps its own errno.
    if (limit < count && done == limit)
        refused = fault;
    if (done < count) {
        // A write that moves no byte and sets no error: the disk took nothing.
        m_writeError = refused != 0 ? refused : ENOSPC;
        errno = refused;
    }
    return done;
}

std::string TFileStream::WriteFailureText() const
{
    // ENOSPC also serves when no short write has been recorded.
    const int err = m_writeError != 0 ? m_writeError : ENOSPC;
    return "Error de escritura en el archivo " + m_fileName + ": " + platform::fileErrorText(err);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    const off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (r < 0)
        throw EStreamError("Posición no válida en el archivo " + m_fileName);
    return r;
}

int64_t TFileStream::Size() const
{
    struct stat st {};
    // Asks the kernel each time and leaves the position alone; a failed query counts as size 0.
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return st.st_size;
}

void TFileStream::SetSize(int64_t newSize)
{
    // Unlike the memory stream, cutting the file leaves the position where it was, even past the
    // new end.
    if (newSize < 0 || ::ftruncate(m_fd, static_cast<off_t>(newSize)) != 0)
        throw EWriteError("Error de escritura en el archivo " + m_fileName);
}

void TFileStream::Flush()
{
    if (platform::filefaults::Active())
        if (const int e = platform::filefaults::Check(platform::filefaults::Op::Flush, m_fileName)) {
            errno = e;
            throw EWriteError("Error de escritura en el archivo " + m_fileName);
        }
    // EINVAL means the descriptor is of a kind that can't be synchronised, which isn't taken as a
    // write failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        throw EWriteError("Error de escritura en el archivo " + m_fileName);
}
