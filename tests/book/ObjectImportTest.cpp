// Bringing picture files, embedded files, links, images and prototypes into
// a book.
#include "BookFakes.h"
#include "book/uNXHpicture.h"
#include "platform/GifImage.h"
#include "platform/JpegImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace objectImportTest {

namespace {

// Fixture for the import tests. Each test gets a fresh temporary folder, which QTemporaryDir
// removes with the fixture, so input files written by one test cannot be found by another.
class ObjectImportTest : public ::testing::Test, public BookTestBase {
protected:
    QTemporaryDir dir;
    // Builds the full name without touching the disk, so it also serves for files that must not
    // exist, such as missing.gif.
    std::string Path(const std::string& name) const
    {
        return (dir.path() + "/" + QString::fromStdString(name)).toStdString();
    }
    // Saves the bytes as they are and returns the full path, so the call can stand directly as the
    // argument of an import call.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        TMemoryStream(bytes).SaveToFile(Path(name));
        return Path(name);
    }
};

// The factors keep neighbouring pixels different and the channels below 256 at the sizes used
// here. At 10 by 6 the largest values are 9 * 20 = 180, 5 * 30 = 150 and 14 * 10 = 140.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 30, (x + y) * 10));
    return image;
}

// Lists the plain files in the book's temporary folder. QDir sorts them by name, so two lists
// taken at different moments can be compared directly to find a leftover file.
QStringList TempFiles(TNXHset& book)
{
    return QDir(QString::fromStdString(book.GetTempFolder())).entryList(QDir::Files);
}

// Reads a whole file back, to compare what is on disk with the bytes written.
std::string Bytes(const std::string& path)
{
    TMemoryStream s;
    s.LoadFromFile(path);
    return s.Bytes();
}

} // namespace

TEST_F(ObjectImportTest, SamePictureFileAddedTwiceIsOneImage)
{
    TNXHset book;
    TGIFImage gif;
    gif.Assign(Pattern(6, 4), TGIFColorReduction::Optimized);
    const std::string file = Path("logo.gif");
    gif.SaveToFile(file);

    TNXHoggetto* a = book.AddImageFile(file);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Registered());
    EXPECT_EQ(a->GetName(), "logo");
    EXPECT_EQ(a->GetFileName(), "logo.gif");
    EXPECT_EQ(a->Subtype(), 0);
    EXPECT_EQ(a->Rec().Get(RecImage::Width), 6);
    EXPECT_EQ(a->Rec().Get(RecImage::Height), 4);
    // The recorded size has to be the length of the file on disk, not a size computed from the 6
    // by 4 pixels.
    EXPECT_EQ(a->Rec().Get(RecImage::DataSize), static_cast<int32_t>(Bytes(file).size()));
    EXPECT_EQ(a->Rec().Get(RecInt32{170}), -2);
    // The second call must return the very same object, and the live count of type 5 must stay at
    // one.
    EXPECT_EQ(book.AddImageFile(file), a);
    EXPECT_EQ(book.LiveObjectCount(5), 1);
}

TEST_F(ObjectImportTest, JpegKeepsItsBytesAndSize)
{
    TNXHset book;
    const std::string jpeg = EncodeJpeg(Pattern(10, 6), 80);
    // The upper-case extension is deliberate: the file must still be taken as a JPEG, subtype 1,
    // where the GIF above has 0.
    const std::string file = Write("photo.JPG", jpeg);
    TNXHoggetto* image = book.AddImageFile(file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Subtype(), 1);
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 10);
    EXPECT_EQ(image->Rec().Get(RecImage::Height), 6);
    // Comparing with the encoder's output shows that the JPEG is stored as it came; decoding and
    // encoding it again could change the bytes.
    EXPECT_EQ(image->ReadDataBytes(), jpeg);
}

TEST_F(ObjectImportTest, BitmapIsStoredAsGifAndLeavesNoWorkFile)
{
    TNXHset book;
    const std::string file = Path("scan.bmp");
    ASSERT_TRUE(Pattern(5, 3).save(QString::fromStdString(file), "BMP"));
    // Taken after the book exists and just before the import, so a file left behind by the
    // conversion shows up as a difference in the last check.
    const QStringList before = TempFiles(book);

    TNXHoggetto* image = book.AddImageFile(file);
    ASSERT_NE(image, nullptr);
    // The extension changes along with the data: the object holds a GIF, so its file name must say
    // so.
    EXPECT_EQ(image->GetFileName(), "scan.gif");
    // Four bytes are enough here, because GIF87a and GIF89a data both begin with them.
    EXPECT_EQ(image->ReadDataBytes().substr(0, 4), "GIF8");
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 5);
    EXPECT_EQ(TempFiles(book), before);
}

TEST_F(ObjectImportTest, PngIsStoredAsGifLikeABitmap)
{
    TNXHset book;
    const std::string file = Path("shot.png");
    ASSERT_TRUE(Pattern(5, 3).save(QString::fromStdString(file), "PNG"));
    const QStringList before = TempFiles(book);

    TNXHoggetto* image = book.AddImageFile(file);
    ASSERT_NE(image, nullptr);
    // PNG takes the same route as BMP, so the stored name ends in .gif here too.
    EXPECT_EQ(image->GetFileName(), "shot.gif");
    EXPECT_EQ(image->ReadDataBytes().substr(0, 4), "GIF8");
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 5);
    EXPECT_EQ(TempFiles(book), before);
}

TEST_F(ObjectImportTest, FilesThatGiveNoPictureAddNothing)
{
    TNXHset book;
    // One bad input file; reported tells whether the import must show an error message or just
    // return null.
    struct Case {
        std::string name, bytes;
        bool reported;
    };
    std::string metafile = "\xD7\xCD\xC6\x9A"; // a placeable metafile's key
    // Pads the four key bytes with zeros to 44 bytes, so the file starts like a metafile but holds
    // no drawing.
    metafile.resize(44);
    std::vector<Case> cases = {
        {"notes.txt", "text", false},
        {"shot.png", "\x89PNG", true}, // converted like a bitmap, and reported when it cannot be
        {"broken.bmp", "BM not really a bitmap", true},
        {"broken.gif", "GIF89a", false},
        {"drawing.wmf", metafile, false},
    };
    for (const Case& c : cases) {
        // Cleared for each file, so that the count below covers this import alone.
        messages.shown.clear();
        EXPECT_EQ(book.AddImageFile(Write(c.name, c.bytes)), nullptr) << c.name;
        EXPECT_EQ(messages.Count('E'), c.reported ? 1 : 0) << c.name;
    }
    EXPECT_EQ(book.AddImageFile(Path("missing.gif")), nullptr);
    // ObjectCount also counts emptied slots, so zero means that no failed import ever took one,
    // not even for a moment.
    EXPECT_EQ(book.ObjectCount(5), 0);
    // The failed conversions of shot.png and broken.bmp must not leave a half-made GIF in the
    // temporary folder.
    EXPECT_TRUE(TempFiles(book).filter(".gif").isEmpty());
}

TEST_F(ObjectImportTest, UnreadableFileForImageObjectIsReported)
{
    TNXHset book;
    // Unlike AddImageFile, CreateImageObject still returns an object when the file cannot be read;
    // the failure shows in the message alone.
    auto result = book.CreateImageObject(Path("gone.jpg"), false, 1, 1);
    ASSERT_NE(result.made, nullptr);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"E:No se encontr\xC3\xB3 el archivo: " + Path("gone.jpg")}));
}

TEST_F(ObjectImportTest, LinkObjectSubtypeFollowsTheAddress)
{
    TNXHset book;
    const std::vector<std::pair<std::string, int>> cases = {
        {"mailto:ana@example.org", 8}, {"http://example.org/", 7}, {"vorta://libro.vrt|3", 6},
        {"datos.txt", 4}, {"HTTP://example.org/", 4}, {" mailto:x", 4},
    };
    for (const auto& [address, subtype] : cases) {
        auto link = book.CreateLinkObject(address);
        EXPECT_EQ(link->Type(), 1);
        EXPECT_FALSE(link->Registered());
        EXPECT_EQ(link->Subtype(), subtype) << address;
        EXPECT_EQ(link->GetName(), address);
    }
}

TEST_F(ObjectImportTest, PictureObjectRecord)
{
    TNXHset book;
    // With no image in the book the picture is still made, with main image -1 and a size of 100 by
    // 100.
    auto empty = AddImmagineNew(book, {});
    ASSERT_NE(empty, nullptr);
    const TObjectRecord& e = empty->Rec();
    EXPECT_EQ(empty->Type(), 16);
    EXPECT_EQ(e.Get(RecPicture::Subtype), 1);
    EXPECT_EQ(e.Get(RecPicture::MainImage), -1);
    for (RecInt16 f : {RecPicture::UnscaledWidth, RecPicture::UnscaledHeight, RecPicture::Width,
                       RecPicture::Height})
        EXPECT_EQ(e.Get(f), 100);
    EXPECT_EQ(e.Get(RecPicture::Align), 4);
    EXPECT_EQ(e.Get(RecPicture::Border), 0);
    EXPECT_EQ(e.Get(RecPicture::SizeInPercent), 0);
    EXPECT_EQ(e.Get(RecPicture::AltText), "");

    // Image 0 serves when none is given; its zones and size are taken.
    TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
    image->SetName("mapa");
    image->Rec().Set(RecImage::Width, 40);
    image->Rec().Set(RecImage::Height, 30);
    // One byte differs from zero, so a zone block that was merely cleared would not pass for a
    // copied one.
    std::string zones(480, '\0');
    zones[0] = 7;
    image->Rec().Set(RecImage::Zones, zones);
    auto shown = AddImmagineNew(book, {});
    const TObjectRecord& r = shown->Rec();
    EXPECT_EQ(r.Get(RecPicture::MainImage), image->Index());
    EXPECT_EQ(r.Get(RecPicture::AltText), "mapa");
    EXPECT_EQ(r.Get(RecPicture::ZoneBytes), zones);
    for (RecInt16 f : {RecPicture::UnscaledWidth, RecPicture::Width})
        EXPECT_EQ(r.Get(f), 40);
    for (RecInt16 f : {RecPicture::UnscaledHeight, RecPicture::Height})
        EXPECT_EQ(r.Get(f), 30);
    EXPECT_EQ(r.Get(RecPicture::Align), 4);
    EXPECT_FALSE(shown->Registered());

    // With this switch off the alternative text stays empty, although the image has the name
    // "mapa".
    book.ImageNameAsText = false;
    EXPECT_EQ(AddImmagineNew(book, {nullptr, image})->Rec().Get(RecPicture::AltText), "");

    // An unregistered image is placed in the book first.
    auto made = book.CreateImageObject(Write("x.gif", "GIF89a-x"), false, 2, 2);
    // The raw pointer is taken before the move, which empties the result. It stays valid because
    // the object is then held by the book.
    TNXHoggetto* loose = made.made.get();
    auto p = AddImmagineNew(book, std::move(made));
    EXPECT_TRUE(loose->Registered());
    EXPECT_EQ(p->Rec().Get(RecPicture::MainImage), loose->Index());

    TNXHset other;
    TNXHoggetto* foreign = other.NewObject(TOggettiHel::immagine);
    messages.shown.clear();
    // A picture refers to its image by index, which means nothing in another book, so a foreign
    // image gives null and an error.
    EXPECT_EQ(AddImmagineNew(book, {nullptr, foreign}), nullptr);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"E:Different NXHset in AddImmagineNew!"}));
}

TEST_F(ObjectImportTest, ImageFromAnotherBook)
{
    TNXHset source, book;
    const std::string file = Write("a.gif", "GIF89a-image-bytes");
    TNXHoggetto* src = source.CreateImageObject(file, false, 3, 3).made.release();
    source.RegisterObject(5, -1, src);

    auto copy = book.ImportImage(*src);
    ASSERT_NE(copy.made, nullptr);
    EXPECT_EQ(copy.made->Owner(), &book);
    EXPECT_EQ(copy.made->ReadDataBytes(), "GIF89a-image-bytes");
    EXPECT_EQ(copy.made->GetName(), "a");
    // Registered while the result still owns it, then released, so that the object does not end up
    // with two owners.
    book.RegisterObject(5, -1, copy.made.get());
    TNXHoggetto* placed = copy.made.release();

    // The image now in the book is recognised: nothing new is made, and the result points to the
    // existing object instead.
    auto again = book.ImportImage(*src);
    EXPECT_EQ(again.made, nullptr);
    EXPECT_EQ(again.existing, placed);
    TNXHoggetto* page = source.NewObject(TOggettiHel::testoHtml);
    // A page is not an image, so neither a new nor an existing object comes back.
    EXPECT_EQ(book.ImportImage(*page).get(), nullptr);
}

TEST_F(ObjectImportTest, EmbeddedFileIsACopy)
{
    TNXHset book;
    const std::string file = Write("manual.pdf", "%PDF-1.4 data");
    TNXHoggetto* embedded = book.AddEmbeddedFile(file);
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->Registered());
    EXPECT_EQ(embedded->Type(), 3);
    EXPECT_EQ(embedded->Subtype(), 4);
    EXPECT_EQ(embedded->GetFileName(), "manual.pdf");
    ASSERT_NE(embedded->ExternalPath(), file);
    EXPECT_EQ(Bytes(embedded->ExternalPath()), "%PDF-1.4 data");

    // Refilling drops our previous copy, never a file of the user's.
    const std::string firstCopy = embedded->ExternalPath();
    const std::string other = Write("guide.pdf", "%PDF guide");
    // Passing an object refills it in place: the same pointer returns, with new content and a new
    // copy on disk.
    EXPECT_EQ(book.AddEmbeddedFile(other, embedded), embedded);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(firstCopy)));
    EXPECT_EQ(Bytes(embedded->ExternalPath()), "%PDF guide");
    // Points the object at a file outside the book's own copies, so that the next refill would
    // delete it if it did not check whose file it is.
    embedded->SetExternalPath(file);
    book.AddEmbeddedFile(other, embedded);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
}

namespace {

// A prototype of `source` whose data names the file object `fileId`.
TNXHoggetto* MakePrototype(TNXHset& source, int32_t fileId)
{
    TNXHoggetto* proto = source.NewObject(TOggettiHel::custom);
    proto->SetName("Ficha");
    TMemoryStream data;
    data.WriteInteger(8);
    data.WriteInteger(fileId);
    data.WriteInteger(0);
    data.WriteBytes("DEFS");
    proto->SetMemoryData(std::make_unique<TMemoryStream>(data.Bytes()));
    proto->SetAttrStream(std::make_unique<TMemoryStream>(std::string("attr")));
    return proto;
}

// Reverses the layout written by MakePrototype: a table length of 8 gives 8 / 4 = 2 ids, and
// whatever follows goes to rest.
std::vector<int32_t> IdTable(const TNXHoggetto& proto, std::string& rest)
{
    TMemoryStream s(proto.ReadDataBytes());
    const int32_t n = s.ReadInteger();
    std::vector<int32_t> ids;
    for (int i = 0; i < n / 4; ++i)
        ids.push_back(s.ReadInteger());
    rest = s.ReadBytes(static_cast<int32_t>(s.Remaining()));
    return ids;
}

} // namespace

TEST_F(ObjectImportTest, PrototypeBringsItsFiles)
{
    TNXHset source, book;
    TNXHoggetto* file = source.AddEmbeddedFile(Write("lista.csv", "a;b"));
    TNXHoggetto* proto = MakePrototype(source, file->GetId());

    TNXHoggetto* out = nullptr;
    // The result tells the cases apart: 2 for a newly added prototype, 1 when it was there and is
    // left alone, 3 when it was replaced.
    EXPECT_EQ(book.ImportLibraryObject(*proto, out, false), 2);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->Registered());
    EXPECT_EQ(out->GetName(), "Ficha");
    ASSERT_EQ(book.LiveObjectCount(3), 1);
    std::string rest;
    const std::vector<int32_t> ids = IdTable(*out, rest);
    ASSERT_EQ(ids.size(), 2u);
    // The id is looked up in the receiving book, because the table must now name that book's copy
    // of the file and not the source's.
    TNXHoggetto* copied = book.FindObjectById(ids[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetFileName(), "lista.csv");
    EXPECT_EQ(Bytes(copied->ExternalPath()), "a;b");
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(rest, "DEFS");
    EXPECT_EQ(out->AttrStream()->Bytes(), "attr");

    // Again: the prototype is there; without replace nothing changes.
    TNXHoggetto* again = nullptr;
    EXPECT_EQ(book.ImportLibraryObject(*proto, again, false), 1);
    EXPECT_EQ(again, out);
    // With replace, the file already in the book by name is taken.
    EXPECT_EQ(book.ImportLibraryObject(*proto, again, true), 3);
    EXPECT_EQ(again, out);
    EXPECT_EQ(book.LiveObjectCount(3), 1);
    // After the replacement the table must still name the first copy; a second copy of lista.csv
    // would also raise the count above.
    EXPECT_EQ(IdTable(*out, rest)[0], copied->GetId());
}

} // namespace objectImportTest
