#include "book/uBookFileStream.h"
#include "book/uBookFileDigest.h"
#include "book/uNXHservices.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

TBookFileStream::TBookFileStream(const std::string& fileName) : m_fileName(fileName)
{
    m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw EFOpenError("No se puede abrir el archivo " + fileName);
    m_opened = TFileIdentity::OfDescriptor(m_fd);
}

void TBookFileStream::StartDigest(std::vector<int64_t> dataPlaces)
{
    if (m_digest)
        return;
    m_dataPlaces = dataPlaces;
    m_digest = std::make_unique<TFileDigest>(m_fd, m_fileName, m_opened, std::move(dataPlaces));
}

void TBookFileStream::NoteRead(int64_t got) const
{
    namespace ff = platform::filefaults;
    if (!ff::Active())
        return;
    const int err = errno;
    ff::NoteCall(ff::Op::Read, m_fileName, got);
    errno = err;
}

TBookFileStream::~TBookFileStream()
{
    // The digest reads the file until it is stopped.
    m_digest.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void TBookFileStream::WaitForDigest()
{
    OpenedBlocks();
}

const TFileDigest::TDigests* TBookFileStream::OpenedBlocks()
{
    StartDigest({});
    const TFileDigest::TDigests& opened = m_digest->Opened();
    if (!m_blocksChecked) {
        // Digests made of bytes the load did not read (the file was
        // written between the two) do not describe the book.
        m_blocksChecked = true;
        for (const TBlockRead& read : m_blocksRead) {
            const int64_t i = opened.BlockAt(read.start);
            if (i < 0 || opened.starts[static_cast<size_t>(i)] != read.start
                || opened.BlockEnd(static_cast<size_t>(i), m_opened.size) != read.end)
                continue; // cut elsewhere: not comparable
            if (opened.blocks[static_cast<size_t>(i)] != read.digest) {
                m_digest->Forget();
                break;
            }
        }
        m_blocksRead.clear();
        m_blocksRead.shrink_to_fit();
    }
    return opened.whole.isEmpty() ? nullptr : &opened;
}

void TBookFileStream::NoteBlocksRead(const char* bytes, int64_t pos, int64_t count)
{
    // The blocks wholly inside what was read, found where the digests will
    // cut them (the places of the data, once known, and the multiples of
    // a block).
    std::vector<int64_t> starts;
    for (int64_t b = (pos + TFileDigest::kBlock - 1) / TFileDigest::kBlock * TFileDigest::kBlock; b < pos + count;
         b += TFileDigest::kBlock)
        starts.push_back(b);
    for (int64_t cut : m_dataPlaces)
        if (cut > pos && cut < pos + count)
            starts.push_back(cut);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        m_blocksRead.push_back({starts[i], starts[i + 1],
                                TFileDigest::BlockDigest(bytes + (starts[i] - pos),
                                                         static_cast<size_t>(starts[i + 1] - starts[i]))});
}

int64_t TBookFileStream::ReadAsOpened(char* out, int64_t pos, int64_t count)
{
    const TFileDigest::TDigests* opened = OpenedBlocks();
    const int64_t size = m_opened.size;
    const int64_t end = std::min(pos + count, size);
    if (!opened || pos < 0 || pos >= end)
        return 0;
    // A piece of blocks at a time: each block read is compared with its
    // digest, and only blocks that agree give bytes.
    constexpr int64_t kPiece = 1 << 20;
    std::string piece;
    int64_t done = 0;
    int64_t block = opened->BlockAt(pos);
    if (block < 0)
        return 0;
    while (pos + done < end) {
        const int64_t from = opened->starts[static_cast<size_t>(block)];
        int64_t to = opened->BlockEnd(static_cast<size_t>(block), size);
        // Whole blocks up to the piece's length or the end asked for.
        for (size_t i = static_cast<size_t>(block) + 1; i < opened->starts.size() && to < end && to - from < kPiece; ++i)
            to = opened->BlockEnd(i, size);
        piece.resize(static_cast<size_t>(to - from));
        int64_t got = 0;
        while (got < to - from) {
            const ssize_t n = ::pread(m_fd, piece.data() + got, static_cast<size_t>(to - from - got), from + got);
            NoteRead(n);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        for (; block < static_cast<int64_t>(opened->starts.size()); ++block) {
            const int64_t b = opened->starts[static_cast<size_t>(block)];
            if (b >= to)
                break;
            const int64_t e = opened->BlockEnd(static_cast<size_t>(block), size);
            if (e > from + got
                || TFileDigest::BlockDigest(piece.data() + (b - from), static_cast<size_t>(e - b))
                       != opened->blocks[static_cast<size_t>(block)])
                return done;
            const int64_t first = std::max(b, pos);
            const int64_t last = std::min(e, end);
            if (out)
                std::memcpy(out + (first - pos), piece.data() + (first - from), static_cast<size_t>(last - first));
            done = last - pos;
        }
    }
    return done;
}

bool TBookFileStream::HoldsAsOpened(int64_t pos, int64_t size)
{
    if (size > 0 && Unreachable() != 0)
        return false;
    if (size <= 0 || TFileIdentity::OfDescriptor(m_fd) == m_opened)
        return true;
    return ReadAsOpened(nullptr, pos, size) == size;
}

bool TBookFileStream::SameBytesAgain(const TFileIdentity& now)
{
    if (!now.SameFile(m_opened) || now.size != m_opened.size || now == m_differs)
        return false;
    const TFileDigest::TDigests* opened = OpenedBlocks();
    if (opened && TFileDigest::Now(m_fd, m_fileName) == opened->whole) {
        // The file as it stands after the bytes were found the same: a
        // file still being touched has other times by now, not other bytes.
        const TFileIdentity after = TFileIdentity::OfDescriptor(m_fd);
        if (after.SameFile(now) && after.size == now.size) {
            m_opened = after;
            return true;
        }
    }
    m_differs = now;
    return false;
}

namespace {

// The errors of a file system that went away under an open file: a FUSE
// mount whose program ended or that was taken away, a network share
// gone stale, a disk removed.
bool IsLostFileSystem(int err)
{
    return err == ENOTCONN || err == ENODEV || err == EIO || err == ESTALE;
}

} // namespace

int TBookFileStream::Unreachable() const
{
    namespace ff = platform::filefaults;
    if (ff::Active())
        if (const int e = ff::Check(ff::Op::Look, m_fileName); e != 0)
            return e;
    // The file system is always asked for its figures (no cache answers
    // for it): one that went away says so here, whatever it still
    // remembers of the file's attributes.
    struct statvfs fs {};
    if (::fstatvfs(m_fd, &fs) != 0 && IsLostFileSystem(errno))
        return errno;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return errno != 0 ? errno : EIO;
    if (::stat(m_fileName.c_str(), &st) != 0 && IsLostFileSystem(errno))
        return errno;
    // A file system may answer a look from what it remembers while no
    // byte can be read any more: one byte is read to know.
    char byte = 0;
    if (st.st_size > 0) {
        const ssize_t n = ::pread(m_fd, &byte, 1, 0);
        const int err = errno;
        NoteRead(n);
        if (n < 0 && IsLostFileSystem(err))
            return err;
    }
    return 0;
}

TBookFileStream::State TBookFileStream::Look()
{
    if (const int cause = Unreachable(); cause != 0) {
        m_cause = cause;
        return State::Unreachable;
    }
    const TFileIdentity open = TFileIdentity::OfDescriptor(m_fd);
    if (open != m_opened && !SameBytesAgain(open))
        return State::Rewritten;
    const TFileIdentity named = TFileIdentity::OfPath(m_fileName);
    if (!named.Known())
        return State::Removed;
    if (named != m_opened) {
        // The open file itself, changed since the look above.
        if (named.SameFile(m_opened))
            return SameBytesAgain(named) ? State::Unchanged : State::Rewritten;
        return State::Replaced;
    }
    return State::Unchanged;
}

std::string TBookFileStream::ChangeText(State state, const std::string& fileName, bool canSave, int cause)
{
    if (state == State::Unreachable)
        return "No se puede leer el archivo del libro: " + fileName + ": "
            + platform::fileErrorText(cause != 0 ? cause : EIO)
            + (canSave ? ".\rLas páginas siguen en la memoria; guarde el libro con otro nombre (Archivo > Guardar como...)."
                       : ".\rSe sigue mostrando lo que ya se leyó del libro.");
    if (!canSave)
        switch (state) {
        case State::Removed:
            return "El archivo del libro ya no existe: " + fileName
                + "\rEl libro se puede seguir leyendo hasta que se cierre; después ya no se podrá abrir.";
        case State::Replaced:
            return "Otro programa reemplazó el archivo del libro mientras estaba abierto: " + fileName
                + "\rSe sigue mostrando el libro tal como se abrió; ábralo de nuevo para leer el archivo nuevo.";
        default:
            break;
        }
    switch (state) {
    case State::Rewritten:
        return "Otro programa cambió el archivo del libro mientras estaba abierto: " + fileName
            + "\rLas páginas siguen en la memoria; las imágenes y los archivos incluidos que no se han leído "
              "y cuyos datos cambiaron en él ya no se pueden leer.";
    case State::Removed:
        return "El archivo del libro ya no existe: " + fileName
            + "\rLas páginas siguen en la memoria; guarde el libro para conservarlas.";
    case State::Replaced:
        return "Otro programa reemplazó el archivo del libro mientras estaba abierto: " + fileName
            + "\rLas páginas siguen en la memoria; al guardar se le preguntará antes de reemplazarlo.";
    case State::Unchanged:
    case State::Unreachable:
        break;
    }
    return std::string();
}

std::string TBookFileStream::RewrittenText() const
{
    if (m_ownFailure.empty())
        return ChangeText(State::Rewritten, m_fileName);
    return m_ownFailure
        + "\rLas páginas siguen en la memoria; las imágenes y los archivos incluidos que no se han leído "
          "y cuyos datos estaban en la parte escrita ya no se pueden leer de él.";
}

bool TBookFileStream::Check()
{
    const State now = Look();
    if (now != State::Unchanged && now != m_told) {
        // A rewrite of the open file is worse than a new name and is told
        // even after one.
        if (m_told != State::Rewritten) {
            m_told = now;
            const std::string text =
                now == State::Rewritten ? RewrittenText() : ChangeText(now, m_fileName, m_canSave, m_cause);
            if (OnChange)
                OnChange(text);
            else
                BookServices::Messages().ShowWarning(text);
        }
    }
    return now != State::Rewritten && now != State::Unreachable;
}

int64_t TBookFileStream::ReadAt(char* out, int64_t pos, int64_t count, int64_t needed)
{
    // No box from here (a read may come from a paint): the page visits and
    // the saves tell the change; a read only refuses another file's bytes.
    // The blocks a read needs that still hold their bytes as opened are
    // read all the same.
    if (TFileIdentity::OfDescriptor(m_fd) != m_opened) {
        const int64_t got = ReadAsOpened(out, pos, count);
        if (got < needed) {
            if (const int cause = Unreachable(); cause != 0)
                throw EReadError(ChangeText(State::Unreachable, m_fileName, m_canSave, cause));
            throw EReadError(RewrittenText());
        }
        return got;
    }
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), pos + done);
        NoteRead(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (!m_blocksChecked)
        NoteBlocksRead(out, pos, done);
    return done;
}

int64_t TBookFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    const int64_t bufferEnd = m_bufferPos + static_cast<int64_t>(m_buffer.size());
    if (m_pos >= m_bufferPos && m_pos + count <= bufferEnd) {
        // Bytes read before, when the file was still the book's.
        std::memcpy(out, m_buffer.data() + (m_pos - m_bufferPos), static_cast<size_t>(count));
        m_pos += count;
        return count;
    }
    int64_t done = 0;
    if (count >= kReadAhead) {
        done = ReadAt(out, m_pos, count, count);
    } else {
        // Small blobs lie side by side (a load copies them one after the
        // other): they are read a large piece at a time.
        // No further than the end the file was opened with: a read that
        // would only find the end is one more call of the file system.
        const int64_t ahead = std::max(count, std::min(kReadAhead, m_opened.size - m_pos));
        m_buffer.resize(static_cast<size_t>(ahead));
        const int64_t got = ReadAt(m_buffer.data(), m_pos, ahead, std::min(count, m_opened.size - m_pos));
        m_buffer.resize(static_cast<size_t>(got));
        m_bufferPos = m_pos;
        done = std::min(got, count);
        std::memcpy(out, m_buffer.data(), static_cast<size_t>(done));
    }
    m_pos += done;
    return done;
}

int64_t TBookFileStream::Write(const void*, int64_t)
{
    throw EWriteError("No se puede escribir en el archivo " + m_fileName);
}

int64_t TBookFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = m_pos; break;
    case TSeekOrigin::soEnd: base = Size(); break;
    }
    if (base + offset < 0)
        throw EStreamError("Posición no válida en el archivo " + m_fileName);
    m_pos = base + offset;
    return m_pos;
}

int64_t TBookFileStream::Size() const
{
    // The size the book was read with: the blob places were checked
    // against it, and a file cut since then is told by the reads.
    return m_opened.size;
}

void TBookFileStream::SetSize(int64_t)
{
    throw EWriteError("No se puede escribir en el archivo " + m_fileName);
}
