#include "book/uBookFileStream.h"
#include "book/uBookFileDigest.h"
#include "book/uNXHservices.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TBookFileStream::TBookFileStream(const std::string& fileName) : m_fileName(fileName)
{
    m_fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw EFOpenError("No se puede abrir el archivo " + fileName);
    m_opened = TFileIdentity::OfDescriptor(m_fd);
    m_digest = std::make_unique<TFileDigest>(m_fd);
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
    if (m_digest)
        m_digest->Opened();
}

bool TBookFileStream::SameBytesAgain(const TFileIdentity& now)
{
    if (!m_digest || !now.SameFile(m_opened) || now.size != m_opened.size || now == m_differs)
        return false;
    const QByteArray opened = m_digest->Opened();
    if (!opened.isEmpty() && TFileDigest::Now(m_fd) == opened && TFileIdentity::OfDescriptor(m_fd) == now) {
        m_opened = now;
        return true;
    }
    m_differs = now;
    return false;
}

TBookFileStream::State TBookFileStream::Look()
{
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

std::string TBookFileStream::ChangeText(State state, const std::string& fileName, bool canSave)
{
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
              "ya no se pueden leer de él.";
    case State::Removed:
        return "El archivo del libro ya no existe: " + fileName
            + "\rLas páginas siguen en la memoria; guarde el libro para conservarlas.";
    case State::Replaced:
        return "Otro programa reemplazó el archivo del libro mientras estaba abierto: " + fileName
            + "\rLas páginas siguen en la memoria; al guardar se le preguntará antes de reemplazarlo.";
    case State::Unchanged:
        break;
    }
    return std::string();
}

bool TBookFileStream::Check()
{
    const State now = Look();
    if (now != State::Unchanged && now != m_told) {
        // A rewrite of the open file is worse than a new name and is told
        // even after one.
        if (m_told != State::Rewritten) {
            m_told = now;
            const std::string text = ChangeText(now, m_fileName, m_canSave);
            if (OnChange)
                OnChange(text);
            else
                BookServices::Messages().ShowWarning(text);
        }
    }
    return now != State::Rewritten;
}

int64_t TBookFileStream::ReadAt(char* out, int64_t pos, int64_t count)
{
    // No box from here (a read may come from a paint): the page visits and
    // the saves tell the change; a read only refuses another file's bytes.
    if (const TFileIdentity now = TFileIdentity::OfDescriptor(m_fd); now != m_opened && !SameBytesAgain(now))
        throw EReadError(ChangeText(State::Rewritten, m_fileName));
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, static_cast<size_t>(count - done), pos + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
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
        done = ReadAt(out, m_pos, count);
    } else {
        // Small blobs lie side by side (a load copies them one after the
        // other): they are read a large piece at a time.
        m_buffer.resize(static_cast<size_t>(kReadAhead));
        const int64_t got = ReadAt(m_buffer.data(), m_pos, kReadAhead);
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
