#include "book/uBookFileDigest.h"
#include "book/uBookFileLock.h"

#include <QCryptographicHash>

#include <cerrno>
#include <string>
#include <unistd.h>

TFileDigest::TFileDigest(int fd)
{
    // The digest describes the file as opened only when nothing changed it
    // between the open and the end of the reading.
    const TFileIdentity opened = TFileIdentity::OfDescriptor(fd);
    m_pending = std::async(std::launch::async, [this, fd, opened] {
        QByteArray digest = Read(fd, &m_stop);
        return TFileIdentity::OfDescriptor(fd) == opened ? digest : QByteArray();
    });
}

TFileDigest::~TFileDigest()
{
    m_stop = true;
    if (m_pending.valid())
        m_pending.wait();
}

QByteArray TFileDigest::Opened()
{
    if (!m_known) {
        m_opened = m_pending.valid() ? m_pending.get() : QByteArray();
        m_known = true;
    }
    return m_opened;
}

QByteArray TFileDigest::Now(int fd)
{
    return Read(fd, nullptr);
}

QByteArray TFileDigest::Read(int fd, const std::atomic<bool>* stop)
{
    const TFileIdentity before = TFileIdentity::OfDescriptor(fd);
    if (!before.Known())
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::string piece(1 << 20, '\0');
    int64_t at = 0;
    for (;;) {
        if (stop && *stop)
            return {};
        const ssize_t n = ::pread(fd, piece.data(), piece.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(piece.data(), n));
        at += n;
    }
    // Bytes read while another program wrote them describe no state of
    // the file.
    if (at != before.size || TFileIdentity::OfDescriptor(fd) != before)
        return {};
    return hash.result();
}
