// Pictures to the clipboard: a picture alone, and an image or picture
// object as one-object selection data; the private copies of the picture
// files that selection data names.
#include "book/uNXHoggetto.h"
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "foundation/KoClipbrd.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uMsgDir.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

// --- the private copies ------------------------------------------------------------

namespace {

// The folder made once per run (mode 0700) and removed when the program
// ends, with the canonical paths of the copies written into it.
class TSelectionFileStore {
public:
    ~TSelectionFileStore()
    {
        if (!m_folder.empty()) {
            // The error_code form keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }

    // Returns a path inside the private folder, or an empty string when the folder or the copy
    // cannot be made. The target enters m_written only after it proved to be a regular file, so
    // Owns does not accept a failed copy.
    std::string Copy(const std::string& source)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Canonical follows links, so a link to one of the copies passes the first test; IsRegular
        // looks at the path itself and turns it down.
        if (m_written.count(Canonical(source)) && IsRegular(source))
            return source;
        if (!EnsureFolder())
            return {};
        const std::string name = QFileInfo(QString::fromStdString(source)).fileName().toStdString();
        // The counter keeps equal names apart: two sources called a.gif become 1_a.gif and
        // 2_a.gif.
        const std::string target = m_folder + std::to_string(++m_counter) + "_" + (name.empty() ? "picture" : name);
        if (!platform::copyFileReplacing(source, target) || !IsRegular(target))
            return {};
        m_written.insert(Canonical(target));
        return target;
    }

    bool Owns(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !path.empty() && IsRegular(path) && m_written.count(Canonical(path)) > 0;
    }

private:
    static std::string Canonical(const std::string& path)
    {
        std::error_code error;
        const std::filesystem::path p = std::filesystem::canonical(path, error);
        // A path that does not exist has no canonical form; the empty string stands for that.
        return error ? std::string() : p.string();
    }
    // A regular file itself, not a link to one.
    static bool IsRegular(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // Called with the mutex held. On failure m_folder stays empty, so the next copy tries again.
    bool EnsureFolder()
    {
        if (!m_folder.empty())
            return true;
        std::string base = platform::temporaryFolder();
        if (base.empty())
            return false;
        if (base.back() != '/')
            base += '/';
        platform::makeFolderPath(base);
        std::string pattern = base + "tome-selection-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        if (!::mkdtemp(pattern.data()))
            return false;
        m_folder = pattern + "/";
        return true;
    }

    std::mutex m_mutex;
    std::string m_folder;
    int m_counter = 0;
    std::set<std::string> m_written;
};

// Built on first use, which the language makes thread-safe, and destroyed at normal program end,
// which removes the folder.
TSelectionFileStore& Store()
{
    static TSelectionFileStore store;
    return store;
}

} // namespace

namespace SelectionFiles {

std::string MakeCopy(const std::string& path)
{
    if (path.empty())
        return {};
    try {
        return Store().Copy(path);
    } catch (const std::exception&) {
        return {};
    }
}

bool IsOwnCopy(const std::string& path) { return Store().Owns(path); }

} // namespace SelectionFiles

// --- TNXHpicture -------------------------------------------------------------------

void TNXHpicture::CopyToClipboard() const
{
    if (!Empty())
        GetKoClipboard().SetPicture(*this);
}

// --- one object as selection data ---------------------------------------------------

namespace {

constexpr int kMaxChainDepth = 5;

// The object saves into an empty stream of its own, so whatever it does with the position cannot
// touch what the outer stream already holds.
void WriteBlock(TMemoryStream& stream, const TNXHoggetto& object)
{
    TMemoryStream block;
    object.SaveToStream(block);
    stream.WriteBytes(block.Bytes());
}

// The links a picture object's zones and whole-picture link lead to, as
// the page shown by its control resolves them; a command link's target
// follows it, at most five levels deep.
void CollectPictureLinks(TNXHoggetto& picture, std::vector<TNXHoggetto*>& links)
{
    TObjectControlFactory* controls = BookServices::Controls();
    QObject* control = picture.Control();
    if (!controls || !control)
        return;
    std::function<void(int32_t, int)> follow = [&](int32_t id, int depth) {
        // Depth 0 is the link named by the picture itself, so depths 0 to 5 pass and a sixth step
        // onward is dropped.
        if (id == -1 || depth > kMaxChainDepth)
            return;
        TNXHoggetto* target = controls->ResolveOnControlPage(control, id);
        if (!target || (target->Type() != 1 && target->Type() != 10))
            return;
        // This also ends loops: if command A leads to B and B back to A, A is already listed and
        // the walk stops.
        if (std::find(links.begin(), links.end(), target) != links.end())
            return;
        links.push_back(target);
        if (target->Type() == 10)
            follow(target->Rec().Get(RecCommand::Target), depth + 1);
    };
    const TObjectRecord& r = picture.Rec();
    // Zones start at 73 and take 16 bytes each, so zone 2 has its link id at 73 + 2 * 16 + 0 =
    // 105.
    for (int i = 0; i < RecZone::Count; ++i)
        follow(r.Int32At(RecPicture::Zones + i * RecZone::Size + RecZone::LinkId), 0);
    if (picture.IsFloating())
        follow(r.Get(RecPicture::WholeLink), 0);
}

} // namespace

// Writes links, images, one picture object and one paragraph, in that order; a reader has to take
// them in the same order. An image object is itself the only image and gets a temporary picture
// object around it, while a picture object brings along the links and images it refers to.
void WriteClipboardObject(TMemoryStream& stream, TNXHoggetto& object)
{
    TNXHset* book = object.Owner();
    const bool image = object.Type() == T(TOggettiHel::immagine);
    stream.WriteInteger(3);

    // Links.
    std::vector<TNXHoggetto*> links;
    if (!image) {
        if (object.Control())
            CollectPictureLinks(object, links);
        else
            BookServices::Messages().ShowInfo("Mah.Occorre salvare oggetti reg?");
    }
    stream.WriteInteger(static_cast<int32_t>(links.size()));
    for (TNXHoggetto* link : links) {
        stream.WriteInteger(link->Type());
        stream.WriteInteger(link->LocalId() != -1 ? link->LocalId() : link->GetId());
        WriteBlock(stream, *link);
    }

    // Book objects: the images.
    std::vector<TNXHoggetto*> images;
    std::string externalFile; // for the written block only
    if (image) {
        images.push_back(&object);
    } else {
        const TObjectRecord& r = object.Rec();
        for (RecInt32 f : {RecPicture::MainImage, RecPicture::LowResImage, RecPicture::HoverImage}) {
            // Without a book, or with a negative, unknown or freed id, the image is left out. The
            // count written below comes from the list, so it fits the blocks that follow.
            TNXHoggetto* found = book && r.Get(f) >= 0 ? book->FindObject(5, r.Get(f)) : nullptr;
            if (found && !found->IsFree())
                images.push_back(found);
        }
        // Only a picture object with no main image of the book needs its file named. If no copy
        // can be made, externalFile stays empty and the object is written as it is.
        if (r.Get(RecPicture::MainImage) == -1 && object.OwnPicture())
            externalFile = SelectionFiles::MakeCopy(object.OwnPicture()->ImageNameL());
    }
    stream.WriteInteger(static_cast<int32_t>(images.size()));
    for (TNXHoggetto* i : images) {
        stream.WriteInteger(5);
        WriteBlock(stream, *i);
    }

    // The embedded picture object, numbered 1.
    stream.WriteInteger(1);
    stream.WriteInteger(16);
    stream.WriteInteger(1);
    if (image) {
        TNXHoggetto picture;
        picture.SetOwner(book);
        picture.Assign(object);
        picture.SetSubtype(RecPicture::Live);
        // Set cuts the text to the field's 32 characters, so a name of 32 or more leaves no room
        // for the "=".
        picture.Rec().Set(RecPicture::AltText, ReadOption("Alt") == "1" ? object.GetName() + "=" : std::string());
        WriteBlock(stream, picture);
    } else if (!externalFile.empty()) {
        // The copy's path goes into the written block; the object itself
        // keeps its attributes.
        TMemoryStream block;
        object.SaveToStream(block);
        // Rewound so that the load starts at the first saved byte.
        block.SetPosition(0);
        TNXHoggetto copy;
        copy.LoadFromStream(block);
        copy.SetAttribute("externalfile", externalFile);
        WriteBlock(stream, copy);
    } else {
        WriteBlock(stream, object);
    }

    // One paragraph holding it.
    stream.WriteInteger(1);
    stream.WriteBytes("<Z S0 ><$FF000001>");
    stream.WriteByte(0);
}

void TNXHoggetto::CopyImageToClipboard()
{
    if (m_type != T(TOggettiHel::immagine) && m_type != T(TOggettiHel::immagineNew)) {
        BookServices::Messages().ShowError("Allowed only for immagine");
        return;
    }
    // The data is complete before the clipboard is opened, so an exception while building it
    // leaves the clipboard as it was.
    TMemoryStream data;
    WriteClipboardObject(data, *this);
    TKoClipboard& clipboard = GetKoClipboard();
    // The destructor closes the clipboard on every way out, also when one of the calls below
    // throws.
    struct TOpening {
        TKoClipboard& c;
        explicit TOpening(TKoClipboard& clip) : c(clip) { c.Open(); }
        ~TOpening() { c.Close(); }
    } opening(clipboard);
    clipboard.SetAsStream(CF_KOOBJECTS, data);
    if (TNXHpicture* picture = GetPicture(); picture && !picture->Empty())
        clipboard.SetPicture(*picture);
}
