/*
 * Lends a copy of an object's file to an outside editor and brings changes back. Start makes the
 * copy and waits for the editor, TakeBack compares the two files and copies over, and Finish
 * cleans up. TakeBack has to come before Finish, which forgets the copy's name.
 */
#include "dialogs/uAlbumFileEdit.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uOutsideRun.h"
#include "foundation/uMsgDir.h"
#include "platform/QtText.h"
#include "tools/uProcDoneThread.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Whether both files hold the same bytes; a file that cannot be read
// counts as different.
bool AlbumSameBytes(const std::string& a, const std::string& b)
{
    QFile fa(tome::text::qs(a)), fb(tome::text::qs(b));
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(kChunk);
        if (ca != fb.read(kChunk))
            return false;
        // A read error can give empty chunks on both sides without reaching the end; stopping here
        // avoids an endless loop.
        if (ca.isEmpty())
            break;
    }
    return true;
}

} // namespace

TAlbumFileEdit::~TAlbumFileEdit() { StopWaiting(); }

TAlbumFileEdit::TStart TAlbumFileEdit::Start(TNXHoggetto& object, std::function<void()> ended)
{
    // An earlier wait is dropped first, so its editor's end cannot call back into the new session.
    StopWaiting();
    m_keepCopy = false;
    m_copy.clear();
    m_unpacked = object.UnpackToDisk();
    TNXHset* book = object.Owner();
    if (m_unpacked.empty() || !book)
        return TStart::NoFile;
    m_copy = book->UniqueTempFileName(tome::text::ss(QFileInfo(tome::text::qs(m_unpacked)).fileName()));
    if (!object.SaveDataToFile(m_copy)) {
        QFile::remove(tome::text::qs(m_copy));
        m_copy.clear();
        return TStart::NoFile;
    }
    m_waiter = OpenWithEditor(m_copy, std::move(ended));
    if (!m_waiter) {
        QFile::remove(tome::text::qs(m_copy));
        m_copy.clear();
        return TStart::NoEditor;
    }
    return TStart::Started;
}

TAlbumFileEdit::TTaken TAlbumFileEdit::TakeBack()
{
    // No copy, or a deleted one, counts as unchanged and leaves the object's file alone.
    if (m_copy.empty() || !QFileInfo::exists(tome::text::qs(m_copy)) || AlbumSameBytes(m_copy, m_unpacked))
        return TTaken::Unchanged;
    if (!CopyFileOverwrite(m_copy, m_unpacked)) {
        m_keepCopy = true;
        return TTaken::Failed;
    }
    m_keepCopy = false;
    return TTaken::Taken;
}

void TAlbumFileEdit::Finish()
{
    m_waiter.clear();
    if (!m_keepCopy && !m_copy.empty())
        QFile::remove(tome::text::qs(m_copy));
    m_copy.clear();
}

// The :: picks the free function that this member hides.
void TAlbumFileEdit::StopWaiting() { ::StopWaiting(m_waiter); }
