// Bringing picture files, embedded files, images and prototypes of other
// books into a book.
#include "book/uNXHpicture.h"
#include "book/uNXHservices.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/GifImage.h"
#include "platform/JpegImage.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstring>

namespace {

// Gives a loose object that has its owner and type but no slot yet. The caller fills it and then
// registers it or hands it on.
std::unique_ptr<TNXHoggetto> MakeFree(TNXHset* book, TOggettiHel type)
{
    auto o = std::make_unique<TNXHoggetto>();
    o->SetOwner(book);
    o->SetType(type);
    o->Delete();
    return o;
}

// Places a loose object at a free slot; the book owns it afterwards.
TNXHoggetto* RegisterLoose(std::unique_ptr<TNXHoggetto> object)
{
    // Ownership is given up only once the object reports a slot; otherwise the unique_ptr destroys
    // it here and the caller gets null.
    object->Register(-1);
    return object->Registered() ? object.release() : nullptr;
}

// Compares canonical paths, so links and ".." steps do not matter. Only files directly in the
// folder count: /t/b/x/f.zip does not lie in /t/b. A folder that does not exist has an empty
// canonical path and never matches.
bool LiesInFolder(const std::string& file, const std::string& folder)
{
    const QString dir = QFileInfo(QString::fromStdString(file)).absoluteDir().canonicalPath();
    return !folder.empty() && !dir.isEmpty() && dir == QDir(QString::fromStdString(folder)).canonicalPath();
}

int CodePage() { return BookServices::Environment().LocaleAnsiCodePage(); }

// Copies the file into the book's temporary folder under the object's
// stored name and makes that copy the object's data.
void FillEmbeddedFile(TNXHset& book, TNXHoggetto& object, const std::string& path)
{
    // The reset comes first because the name, path and subtype set below belong to the new
    // contents. The name is read back from the object, in the ANSI code page, and turned into
    // UTF-8 before it becomes part of a path.
    object.Delete();
    object.InitAsNew();
    object.SetFileName(path);
    const std::string stored = object.GetFileName();
    const std::string copy =
        book.UniqueTempFileName(BookText::SafeBaseName(platform::CodePageToUtf8(stored, CodePage())));
    CopyFileOverwrite(path, copy);
    object.SetExternalPath(copy);
    object.SetSubtype(RecFile::Live);
}

} // namespace

// Matches within the object's own type, ignoring case, and returns the first hit in slot order.
// Free slots are skipped. Contents are not compared, so two different files with one name count as
// the same. An object already in this book can find itself.
TNXHoggetto* TNXHset::FindSameNamed(const TNXHoggetto& object) const
{
    const int type = object.Type();
    if (type >= kObjectTypeCount)
        return nullptr;
    const std::string name = BookText::Lower(object.GetName());
    for (const auto& o : m_lists[static_cast<size_t>(type)])
        if (o && !o->IsFree() && BookText::Lower(o->GetName()) == name)
            return o.get();
    return nullptr;
}

// With a null object a new one is made, and `made` owns it until it has a slot; null comes back if
// it gets none. An object passed in is returned even when it could not be registered, and then
// still belongs to the caller. A registered object is refilled in place and keeps its slot, type
// and owner.
TNXHoggetto* TNXHset::AddEmbeddedFile(const std::string& path, TNXHoggetto* object)
{
    std::unique_ptr<TNXHoggetto> made;
    if (!object) {
        made = std::make_unique<TNXHoggetto>();
        object = made.get();
    }
    if (!object->Registered()) {
        object->SetType(TOggettiHel::genLink);
        // The comparison with `path` matters: if an object is refilled from its own temporary
        // copy, deleting that copy here would remove the source before FillEmbeddedFile reads it.
        object->SetOwner(this);
    } else if (!object->ExternalPath().empty() && object->ExternalPath() != path &&
               LiesInFolder(object->ExternalPath(), GetTempFolder())) {
        // The previous copy of a refilled file goes; only our own copies
        // are ever deleted.
        QFile::remove(QString::fromStdString(object->ExternalPath()));
    }
    FillEmbeddedFile(*this, *object, path);
    if (!object->Registered()) {
        object->Register(-1);
        if (made && object->Registered())
            made.release();
    }
    return made ? nullptr : object;
}

// Returns 0 when no prototype of that name existed and 1 when one did. These become 2 when
// embedded files of the source were looked up for copying, or 3 when at least one was matched by
// name with a file already here. Without `replace`, an existing prototype is returned in `object`
// untouched. If `object` is null on return, no slot could be had.
int TNXHset::ImportLibraryObject(TNXHoggetto& source, TNXHoggetto*& object, bool replace)
{
    object = nullptr;
    int status = 0;
    const std::string name = BookText::Upper(source.GetName());
    for (const auto& o : m_lists[T(TOggettiHel::custom)])
        if (o && !o->IsFree() && BookText::Upper(o->GetName()) == name) {
            object = o.get();
            status = 1;
            break;
        }
    if (object && !replace)
        return status;
    if (!object) {
        object = RegisterLoose([this] {
            auto o = MakeFree(this, TOggettiHel::custom);
            o->InitAsNew();
            return o;
        }());
        if (!object)
            return status;
    }
    if (!source.DataStream())
        return status;

    const std::string data = source.ReadDataBytes();
    std::vector<int32_t> ids;
    size_t rest = 0;
    if (data.size() > 3) {
        TMemoryStream table(data);
        const int32_t n = table.ReadInteger();
        // The data starts with the length of the id table in bytes, then the ids, four bytes each.
        // The second bound keeps a length larger than the data from reading past its end. With 20
        // bytes and n = 12 there are min(3, 4) = 3 entries and the rest starts at 16; with 10
        // bytes and n = 12 only 1 entry is read and the rest starts at 8.
        const int64_t entries = n > 0 ? std::min<int64_t>(n / 4, (table.Size() - 4) / 4) : 0;
        rest = static_cast<size_t>(4 + entries * 4);
        TNXHset* other = source.Owner();
        for (int64_t i = 0; i < entries; ++i) {
            const int32_t id = table.ReadInteger();
            int32_t got = 0;
            TNXHoggetto* found = id != 0 && other ? other->FindObjectById(id) : nullptr;
            if (found) {
                // The ids belong to the other book, so each file is looked up here by name first;
                // a match is reused rather than copied again.
                if (TNXHoggetto* same = FindSameNamed(*found)) {
                    got = same->GetId();
                    status = 3;
                } else {
                    const std::string file = found->UnpackToDisk();
                    if (!file.empty()) {
                        auto copy = MakeFree(this, TOggettiHel::genLink);
                        FillEmbeddedFile(*this, *copy, file);
                        if (TNXHoggetto* added = RegisterLoose(std::move(copy)))
                            got = added->GetId();
                    }
                    // A reuse outranks a copy: once the status is 3, later copies leave it so.
                    if (status != 3)
                        status = 2;
                }
            }
            // An id that is zero, unknown or could not be copied is stored as 0 instead of being
            // left out, so the remaining entries keep their positions in the table.
            ids.push_back(got);
        }
    }
    auto out = std::make_unique<TMemoryStream>();
    // The length is written anew from the entries really read, so it always agrees with the table
    // that follows. Source data of three bytes or less has no table: it is kept whole behind a
    // length of 0.
    out->WriteInteger(static_cast<int32_t>(4 * ids.size()));
    for (int32_t id : ids)
        out->WriteInteger(id);
    if (rest < data.size())
        out->WriteBytes(data.substr(rest));
    object->SetMemoryData(std::move(out));
    object->SetAttrStream(std::make_unique<TMemoryStream>(source.AttrStream() ? source.AttrStream()->Bytes()
                                                                              : std::string()));
    // Only the first 80 bytes of the record are taken over from the source; what lies beyond them
    // stays as this object has it.
    std::memcpy(object->Rec().Data(), source.Rec().Data(), 80);
    return status;
}

// Copies the image by a round trip through a stream. At most one half of the result is set:
// `existing` points to an object of this book, `made` owns a loose one that the caller still has
// to register. Both stay empty for a source that is not of type 5.
TNXHset::TImportResult TNXHset::ImportImage(const TNXHoggetto& source)
{
    TImportResult result;
    if (source.Type() != 5)
        return result;
    TMemoryStream stream;
    source.SaveToStream(stream);
    // Saving leaves the position behind the written bytes; loading has to start at the first one.
    stream.SetPosition(0);
    auto image = std::make_unique<TNXHoggetto>();
    image->SetOwner(this);
    image->SetType(TOggettiHel::immagine);
    image->LoadFromStream(stream);
    if (TNXHoggetto* same = FindSameObject(*image))
        result.existing = same;
    else
        result.made = std::move(image);
    return result;
}

TNXHset::TImportResult TNXHset::CreateImageObject(const std::string& path, bool transparent, int width,
                                                  int height)
{
    auto image = MakeFree(this, TOggettiHel::immagine);
    // An empty stream is set first so that the object has data even if the file cannot be read
    // below.
    image->SetMemoryData(std::make_unique<TMemoryStream>());
    image->SetFileName(path);
    const std::string stored = image->GetFileName();
    const std::string ext = BookText::Extension(stored);
    // The extension includes its dot: "foto.gif" has 8 characters, less 4 gives the name "foto".
    image->SetName(stored.substr(0, stored.size() - ext.size()));
    image->SetSubtype(BookText::Lower(BookText::Extension(path)) == ".gif" ? 0 : 1);
    image->Rec().Set(RecInt32{170}, transparent ? -1 : -2);
    try {
        auto data = std::make_unique<TMemoryStream>();
        data->LoadFromFile(path);
        // The size must be taken before the move, after which `data` is null.
        image->Rec().Set(RecImage::DataSize, static_cast<int32_t>(data->Size()));
        image->SetMemoryData(std::move(data));
        // The record holds 16-bit sizes, so width and height are expected to be 32767 at most.
        image->Rec().Set(RecImage::Width, static_cast<int16_t>(width));
        image->Rec().Set(RecImage::Height, static_cast<int16_t>(height));
    } catch (const std::exception&) {
        BookServices::Messages().ShowError("No se encontró el archivo: " + path);
    }
    TImportResult result;
    if (TNXHoggetto* same = FindSameObject(*image))
        result.existing = same;
    else
        result.made = std::move(image);
    return result;
}

namespace {

// Writes a bitmap as a GIF (an optimised palette), else as a JPEG, under a
// new name in the book's temporary folder. Empty when neither can be made;
// `failure` then tells why the last file could not be written (empty when
// the bitmap could not be read or encoded). A file left part written is
// removed.
std::string ConvertBitmap(TNXHset& book, const std::string& path, std::string& failure)
{
    QImage bitmap;
    if (!bitmap.load(QString::fromStdString(path)))
        return {};
    const QFileInfo fi(QString::fromStdString(path));
    const std::string base = fi.completeBaseName().toStdString();
    std::string target;
    // Clears the name as well, so a second attempt that fails before choosing its own file has
    // nothing to delete.
    auto dropPartial = [&target] {
        if (!target.empty())
            QFile::remove(QString::fromStdString(target));
        target.clear();
    };
    try {
        TGIFImage gif;
        gif.Assign(bitmap, TGIFColorReduction::Optimized);
        // The name is stored before saving starts, so a save that breaks off leaves dropPartial a
        // file to remove. If Assign throws, the name is still empty and nothing is deleted.
        target = book.UniqueTempFileName(base + ".gif");
        gif.SaveToFile(target);
        return target;
    } catch (const EStreamError& e) {
        // The reason survives into the JPEG attempt and may be set even when that one succeeds, so
        // callers should look at it only when the result is empty.
        failure = e.what();
        dropPartial();
    } catch (const std::exception&) {
        dropPartial();
    }
    try {
        target = book.UniqueTempFileName(base + ".jpg");
        TMemoryStream out(EncodeJpeg(bitmap, 90));
        out.SaveToFile(target);
        return target;
    } catch (const EStreamError& e) {
        failure = e.what();
        dropPartial();
    } catch (const std::exception&) {
        dropPartial();
    }
    return {};
}

} // namespace

TNXHoggetto* TNXHset::AddImageFile(const std::string& path)
{
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        return nullptr;
    const std::string ext = BookText::Lower(BookText::Extension(path));
    std::string work = path;
    std::string temporary;
    // Deletes the converted file on every way out. It holds a reference, so it sees the name
    // assigned later, and it must be declared after `temporary` to be destroyed before it. The
    // object does not need the file any more, as CreateImageObject reads it into memory.
    struct RemoveTemporary {
        std::string& file;
        ~RemoveTemporary()
        {
            if (!file.empty())
                QFile::remove(QString::fromStdString(file));
        }
    } cleanup{temporary};

    // Bitmaps and PNG pictures are stored converted (GIF, else JPEG).
    if (ext == ".bmp" || ext == ".png") {
        std::string failure;
        temporary = ConvertBitmap(*this, path, failure);
        if (temporary.empty()) {
            BookServices::Messages().ShowError("No se pudo convertir la imagen: " + path
                                               + (failure.empty() ? std::string() : " (" + failure + ")"));
            return nullptr;
        }
        work = temporary;
    } else if (ext != ".gif" && ext != ".jpeg" && ext != ".jpg" && ext != ".wmf" && ext != ".emf") {
        return nullptr;
    }
    try {
        // Decoding the file here supplies the size and transparency for the record, and also turns
        // away files that raise an exception on loading.
        TNXHpicture picture;
        picture.LoadFromFile(work);
        const bool transparent = picture.GetKind() == TPicture::Kind::Gif && !picture.IsOpaque();
        TImportResult result = CreateImageObject(work, transparent, picture.Width(), picture.Height());
        // A new image goes to the book; if the book already holds the same one, that object is
        // returned and nothing is added.
        if (result.made)
            return RegisterLoose(std::move(result.made));
        return result.existing;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::unique_ptr<TNXHoggetto> TNXHset::CreateLinkObject(const std::string& address)
{
    auto link = MakeFree(this, TOggettiHel::internetLink);
    link->InitAsNew();
    link->SetName(address);
    // rfind with position 0 tests for a prefix only, and case counts. An address with none of
    // these prefixes keeps the subtype that InitAsNew gave it. The link is returned loose, owned
    // by the caller.
    if (address.rfind("vorta:", 0) == 0)
        link->SetSubtype(RecLink::BookLink);
    else if (address.rfind("http:", 0) == 0)
        link->SetSubtype(RecLink::WebAddress);
    else if (address.rfind("mailto:", 0) == 0)
        link->SetSubtype(RecLink::Mail);
    return link;
}

// Builds a loose picture object that refers to an image by its index. If no image is given, the
// first image of the book stands in. An image of another book is refused, because its index would
// mean nothing here.
std::unique_ptr<TNXHoggetto> AddImmagineNew(TNXHset& book, TNXHset::TImportResult image)
{
    auto picture = book.NewLooseObject(TOggettiHel::immagineNew);
    TNXHoggetto* img = image.get();
    if (!img) {
        TNXHoggetto* first = book.FindObject(5, 0);
        if (first && first->Registered())
            img = first;
    }
    if (img && img->Owner() != &book) {
        BookServices::Messages().ShowError("Different NXHset in AddImmagineNew!");
        return nullptr;
    }
    TObjectRecord& r = picture->Rec();
    if (img) {
        // The picture can only refer to an image that has a slot, so a newly made one is
        // registered now. If that fails, `img` becomes null and the branch without an image below
        // is taken.
        if (img->Registered())
            r.Set(RecPicture::ZoneBytes, img->Rec().Get(RecImage::Zones));
        else if (image.made)
            img = RegisterLoose(std::move(image.made));
    }
    if (img) {
        r.Set(RecPicture::MainImage, img->Index());
        r.Set(RecPicture::AltText, book.ImageNameAsText ? img->GetName() : std::string());
        r.Set(RecPicture::SizeInPercent, 0);
        r.Set(RecPicture::UnscaledWidth, img->Rec().Get(RecImage::Width));
        r.Set(RecPicture::UnscaledHeight, img->Rec().Get(RecImage::Height));
        // The shown size starts out equal to the unscaled size, so the picture begins at its
        // natural scale.
        r.Set(RecPicture::Width, img->Rec().Get(RecImage::Width));
        r.Set(RecPicture::Height, img->Rec().Get(RecImage::Height));
    } else {
        // Index -1 marks a picture without an image; it gets 100 by 100 so that it still has an
        // extent.
        r.Set(RecPicture::MainImage, -1);
        r.Set(RecPicture::AltText, std::string());
        r.Set(RecPicture::SizeInPercent, 0);
        for (RecInt16 f : {RecPicture::UnscaledWidth, RecPicture::UnscaledHeight, RecPicture::Width,
                           RecPicture::Height})
            r.Set(f, 100);
    }
    r.Set(RecPicture::Align, RecPicture::AlignMiddle);
    r.Set(RecPicture::Border, 0);
    return picture;
}
