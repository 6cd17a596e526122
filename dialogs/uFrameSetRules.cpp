/*
 * Puts an edited frame map into a book page and keeps frame layouts as template files.
 * ReplacePageFrameMap works on book objects alone, while the FrameTemplates functions deal with
 * folders and paths and pass layouts to and from a view through a memory stream. Save builds its
 * path with UserTemplatePath, so it writes only into the user's folder; Load takes a path from
 * wherever the caller found it.
 */
#include "dialogs/uFrameSetRules.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FrameSetRules {

bool ReplacePageFrameMap(TNXHset& book, int32_t page, std::unique_ptr<TNXHoggetto> map)
{
    TNXHoggetto* pageObject = book.FindObject(0, page);
    if (!pageObject || pageObject->IsFree())
        return false;
    // A map already marked free counts as no map, so the page then gets a fresh index.
    TNXHoggetto* old = book.GetPageFrameMap(page);
    if (old && old->IsFree())
        old = nullptr;
    if (!old && !map)
        return false;
    if (old) {
        // Read before Delete. The new map registers under the same index, so the page's FrameMap
        // field stays right without being written.
        const int32_t index = old->Index();
        old->Delete();
        if (map) {
            map->SetOwner(&book);
            TNXHoggetto* raw = map.release();
            raw->Register(index); // the book owns it from here
        } else {
            pageObject->Rec().Set(RecPage::FrameMap, -1);
        }
    } else {
        map->SetOwner(&book);
        // The raw pointer is kept because release empties map, and the index is known only after
        // Register.
        TNXHoggetto* raw = map.release();
        raw->Register();
        pageObject->Rec().Set(RecPage::FrameMap, raw->Index());
    }
    pageObject->SetChangeStamp(book.SaveCounter());
    return true;
}

} // namespace FrameSetRules

namespace FrameTemplates {

namespace {

bool FrameTemplatesHoldOne(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    return dir.exists() && !dir.entryList({QStringLiteral("*.frm"), QStringLiteral("*.FRM")}, QDir::Files).isEmpty();
}

} // namespace

std::string InstallFolder() { return platform::programFolder() + "FrameTemplates/"; }

std::string UserFolder() { return platform::userDataFolder() + "FrameTemplates/"; }

std::string BrowseFolder()
{
    const std::string user = UserFolder();
    if (FrameTemplatesHoldOne(user))
        return user;
    if (FrameTemplatesHoldOne(InstallFolder()))
        return InstallFolder();
    platform::makeFolderPath(user);
    return user;
}

std::string UserTemplatePath(const std::string& chosen)
{
    std::string name = chosen;
    // Both kinds of slash cut the name, so "a/b\\c" leaves "c" and a path ending in a slash leaves
    // nothing.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    // Only the test is in lower case: "Page.FRM" keeps its spelling and "Page" becomes "Page.frm".
    const QString lower = QString::fromStdString(name).toLower();
    if (!lower.endsWith(QLatin1String(".frm")))
        name += ".frm";
    return UserFolder() + name;
}

std::string Save(TNXHCustomFrameSet& view, const std::string& chosen)
{
    const std::string path = UserTemplatePath(chosen);
    if (path.empty() || !platform::makeFolderPath(UserFolder()))
        return {};
    TMemoryStream layout;
    view.SaveFrameTree(layout);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier template of that name as it was.
    QSaveFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly))
        return {};
    const std::string& bytes = layout.Bytes();
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        out.cancelWriting();
        return {};
    }
    return out.commit() ? path : std::string();
}

bool Load(TNXHCustomFrameSet& view, const std::string& path, bool clearPages)
{
    QFile in(QString::fromStdString(path));
    if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    TMemoryStream layout(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // True means only that the file was read; what the view made of the layout is not returned.
    view.LoadFrameTree(layout, clearPages);
    return true;
}

} // namespace FrameTemplates
