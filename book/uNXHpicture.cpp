/*
 * Loads a picture by file name and reads or changes the transparency of a GIF. SetImageNameL keeps
 * name and image in step, emptying both when loading fails. SetGifTransparent needs a loaded GIF
 * with a name and moves to a copy in the book's temporary folder before it edits.
 */
#include "book/uNXHpicture.h"

#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/uAImage.h"
#include "platform/GifImage.h"
#include "platform/PictureLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <set>

namespace {

// A picture refused for its size is told once per file, however often a
// page asks for it again.
void ReportTooLarge(const std::string& path, const std::string& what)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(path).second)
            return;
    }
    // Shown outside the lock, so a load started while the message is up does not wait on the
    // mutex.
    BookServices::Messages().ShowError(what + ": " + path);
}

} // namespace

void TNXHpicture::SetImageNameL(const std::string& path)
{
    // A failed load clears the name, so asking for the same path again tries the file anew.
    if (path == m_imageName)
        return;
    m_imageName = path;
    Clear();
    if (path.empty())
        return;
    try {
        LoadFromFile(path);
        if (GetKind() == Kind::Jpeg && PaletteScreen())
            ReduceToPalette(WebPalette216());
    } catch (const EPictureTooLarge& e) {
        m_imageName.clear();
        Clear();
        ReportTooLarge(path, e.what());
    } catch (const std::exception&) {
        m_imageName.clear();
        Clear();
    }
}

bool TNXHpicture::IsOpaque() const
{
    if (Empty())
        return true;
    if (GetKind() != Kind::Gif)
        return true;
    const TGIFImage* gif = Gif();
    if (gif->Frames.empty())
        return true;
    // Only the first frame decides; without a graphic control block the GIF counts as opaque.
    const TGIFExtension* ext = gif->Frames.front().GraphicControl();
    return !(ext && TGIFGraphicControl::Decode(*ext).Transparent);
}

namespace {

bool InsideFolder(const std::string& file, const std::string& folder)
{
    if (folder.empty())
        return false;
    const QString dir = QFileInfo(QString::fromStdString(file)).absoluteDir().canonicalPath();
    const QString temp = QDir(QString::fromStdString(folder)).canonicalPath();
    // A folder that does not exist gives an empty path, and two of those must not count as equal.
    return !dir.isEmpty() && dir == temp;
}

}

void TNXHpicture::SetGifTransparent(bool on, TNXHset& book)
{
    if (GetKind() != Kind::Gif || m_imageName.empty())
        return;
    if (!InsideFolder(m_imageName, book.GetTempFolder())) {
        const std::string copy =
            book.UniqueTempFileName(QFileInfo(QString::fromStdString(m_imageName)).fileName().toStdString());
        // QFile::copy does not overwrite, and on failure the old name stays in use.
        if (!QFile::copy(QString::fromStdString(m_imageName), QString::fromStdString(copy)))
            return;
        m_imageName = copy;
    }
    ::SetGifTransparent(*EditGif(), m_imageName, on);
    GifEdited();
}
