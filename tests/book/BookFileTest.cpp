// The book file: the bytes of a saved book, save-load-save round trips,
// the version checks, damaged and hostile files, the peeks into other
// books, and saves that fail (through the file-system fault seam).
#include "BookFileTestUtil.h"

#include "foundation/u3Utils_files.h"
#include "book/uNXHtext.h"
#include "book/uPagePasswords.h"
#include "platform/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bookFileTest {

using namespace bookfiletest;

// --- the bytes of a saved book ------------------------------------------------

TEST_F(BookFileTest, NewBookSavedAtTheFixedOffsets)
{
    TNXHset book;
    const std::string name = Path("libro.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    const std::string f = ReadAll(name);
    ASSERT_GE(f.size(), 2294u);
    EXPECT_EQ(f.substr(0, 4), "KOVO");
    EXPECT_EQ(static_cast<uint8_t>(f[1620]), 25);
    EXPECT_EQ(I16(f, 1621), 2);
    EXPECT_EQ(I32(f, 1632), 3); // the new book's 2, plus one save
    EXPECT_EQ(Name(f, 4), "libro");
    // The whole title field is written: zeros after the name, nothing left
    // of the "Sin Título" it replaced.
    EXPECT_EQ(f.substr(4 + 1 + 5, 79 - 5), std::string(79 - 5, '\0'));
    EXPECT_EQ(Name(f, 1346), "libro_nxh");
    EXPECT_EQ(Name(f, 1540), "autor");
    // The seal: the foundation's keyed seal over title, copyright and options.
    const std::string sealInput = Name(f, 4) + Name(f, 1460) + f.substr(1636, 6) + f.substr(1762, 2);
    EXPECT_EQ(Name(f, 1773), KeyedSeal(sealInput).substr(0, 7));
    // The directory: 26 entries, offsets back to back, current record sizes.
    int32_t expected = 0;
    for (int t = 0; t < 26; ++t) {
        const size_t at = 1978 + 12 * static_cast<size_t>(t);
        const int size = ObjectRecordSize(static_cast<uint8_t>(t));
        EXPECT_EQ(I32(f, at), expected) << t;
        EXPECT_EQ(I32(f, at + 4), size) << t;
        EXPECT_EQ(I32(f, at + 8), book.ObjectCount(t)) << t;
        expected += size * book.ObjectCount(t);
    }
    EXPECT_EQ(I32(f, 2290), expected); // the record area size
    // The record area at 2294: the first style record is the default style.
    const size_t style0 = 2294 + static_cast<size_t>(I32(f, 1978 + 12 * 17));
    EXPECT_EQ(Name(f, style0 + RecCommon::Subtype.offset + 1), "[ning\xFAn estilo]");
    // The blob area follows: the book property lines of the parameter object.
    EXPECT_NE(f.find("index.htm", 2294 + static_cast<size_t>(expected)), std::string::npos);

    // The book was loaded again from the new file.
    EXPECT_EQ(book.NXHFileName(), name);
    EXPECT_NE(book.BookFileStream(), nullptr);
    EXPECT_FALSE(book.Modified());
    EXPECT_EQ(book.Header().Get(BookHdr::SaveCounter), 3);
    EXPECT_EQ(book.PasswordFile(), Path("libro.tsp"));

    // Saving twice adds two to the counter.
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    EXPECT_EQ(I32(ReadAll(name), 1632), 4);
}

TEST_F(BookFileTest, SaveLoadSaveGivesTheSameBytes)
{
    TNXHset book;
    FillEveryType(book, passwords);
    const std::string a = Path("a.nxh");
    ASSERT_TRUE(SaveBook(book, a, 2, false)) << Lines(book.ErrorList());
    // The second save copies file data out of the loaded file and writes
    // the still enciphered page as it was read.
    const std::string b = Path("b.nxh");
    ASSERT_TRUE(SaveBook(book, b, 2, false)) << Lines(book.ErrorList());
    const std::string fa = ReadAll(a), fb = ReadAll(b);
    ASSERT_EQ(fa.size(), fb.size());
    EXPECT_EQ(I32(fb, 1632), I32(fa, 1632) + 1);
    EXPECT_EQ(FirstDifference(WithoutCounter(fa), WithoutCounter(fb)), -1);

    // Deciphering the protected page and saving enciphers it the same way.
    TNXHoggetto* page = book.ObjectAt(0, 1);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Rec().Get(RecPage::PasswordSlot), 3);
    ASSERT_TRUE(DecodifIfNeeded(*page));
    EXPECT_EQ(page->MemoryData()->Bytes(), std::string("<Z S0 >secreto") + '\0');
    const std::string c = Path("c.nxh");
    ASSERT_TRUE(SaveBook(book, c, 2, false)) << Lines(book.ErrorList());
    EXPECT_EQ(FirstDifference(WithoutCounter(ReadAll(c)), WithoutCounter(fa)), -1);

    // Every object came back with its blobs.
    for (int t : EveryType()) {
        const TNXHoggetto* o = book.ObjectAt(t, book.ObjectCount(t) - 1);
        ASSERT_NE(o, nullptr) << t;
        EXPECT_FALSE(o->IsFree()) << t;
        if (BlobPlacesOf(static_cast<uint8_t>(t)).HasData() && t != 0) {
            EXPECT_EQ(o->ReadDataBytes(), DataOf(t)) << t;
        }
    }
}

TEST_F(BookFileTest, EmptyEntryIsWrittenAsAFreeRecord)
{
    TNXHset book;
    for (int i = 0; i < 3; ++i)
        book.NewObject(TOggettiHel::testoHtml)->Rec().Set(RecPage::Title, "p" + std::to_string(i));
    book.EmptySlot(0, 1); // a change of type leaves such an entry
    const std::string name = Path("hueco.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    const std::string f = ReadAll(name);
    EXPECT_EQ(I32(f, 1978 + 8), 3);
    const size_t size = static_cast<size_t>(ObjectRecordSize(0));
    EXPECT_EQ(static_cast<uint8_t>(f[2294 + size + 4]), RecPage::Free);
    EXPECT_EQ(Name(f, 2294 + 2 * size + 5), "p2");
    ASSERT_EQ(book.ObjectCount(0), 3);
    EXPECT_TRUE(book.ObjectAt(0, 1)->IsFree());
    EXPECT_EQ(book.ObjectAt(0, 2)->Rec().Get(RecPage::Title), "p2");
}

TEST_F(BookFileTest, UntitledBookTakesTheFileNameAndKeepsOtherTitles)
{
    {
        // A letter outside ASCII is one character of the name.
        TNXHset accented;
        ASSERT_TRUE(SaveBook(accented, Path("Gu\xC3\xAD" "a.nxh"), 2, false)) << Lines(accented.ErrorList());
        EXPECT_EQ(accented.Header().Get(BookHdr::Title), "Gu\xED" "a");
        EXPECT_EQ(accented.GetExpPrefix(), "gu_a_nxh");
    }
    {
        // The name is written in the book's code page, whatever the system's.
        TNXHset cyrillic;
        cyrillic.SetFontCharSet(204);
        ASSERT_TRUE(SaveBook(cyrillic, Path("\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.nxh"), 2, false))
            << Lines(cyrillic.ErrorList());
        EXPECT_EQ(cyrillic.Header().Get(BookHdr::Title), "\xCF\xE8\xF1\xFC\xEC\xEE");
    }
    TNXHset book;
    ASSERT_TRUE(SaveBook(book, Path("sin_ext"), 2, false));
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "sin_ext");
    book.Header().Set(BookHdr::Title, "Mi libro");
    ASSERT_TRUE(SaveBook(book, Path("otro.nxh"), 2, false));
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "Mi libro");
    EXPECT_EQ(book.GetExpPrefix(), "sin_ext"); // a prefix once set stays
}

// --- loading --------------------------------------------------------------------

TEST_F(BookFileTest, VersionCases)
{
    TNXHset book;
    book.NewObject(TOggettiHel::testoHtml);
    const std::string good = Path("bueno.nxh");
    ASSERT_TRUE(SaveBook(book, good, 2, false));
    const std::string bytes = ReadAll(good);

    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
        bool loads;
        std::string message; // the box shown before "Error al leer el archivo:"
    };
    const std::string unsupported = "Archivo sin apoyo.\r";
    const std::vector<Case> cases = {
        {"lower-case magic", [](std::string& f) { f.replace(0, 4, "kovo"); }, true, ""},
        {"other magic", [](std::string& f) { f.replace(0, 4, "KOVA"); }, false, "I:Formato no reconocido."},
        {"version 3", [](std::string& f) { SetI16(f, 1621, 3); }, false, "E:" + unsupported},
        {"version 0", [](std::string& f) { SetI16(f, 1621, 0); }, true, ""},
        {"version -4", [](std::string& f) { SetI16(f, 1621, -4); }, true, ""},
        {"27 entries", [](std::string& f) { f[1620] = 26; }, false, ""},
        {"28 entries", [](std::string& f) { f[1620] = 27; }, false, "I:" + unsupported},
        {"version 1 before 0.98", [](std::string& f) { SetI16(f, 1621, 1); f[1620] = 7; }, false,
         "I:Attenzione: file salvato con una versione del programma\ranteriore alla 0.98."},
        {"version 1", [](std::string& f) { SetI16(f, 1621, 1); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = bytes;
        c.patch(f);
        const std::string name = Path("Versión 1.nxh");
        WriteAll(name, f);
        messages.shown.clear();
        const bool ok = LoadBook(book, name);
        EXPECT_EQ(ok, c.loads);
        if (c.loads) {
            EXPECT_EQ(book.NXHFileName(), name);
            EXPECT_EQ(book.ObjectCount(0), 1);
            EXPECT_TRUE(messages.shown.empty()) << Lines(messages.shown);
        } else {
            EXPECT_EQ(book.NXHFileName(), "");
            ASSERT_FALSE(messages.shown.empty());
            EXPECT_EQ(messages.shown.back(), "I:Error al leer el archivo:  " + name);
            if (!c.message.empty()) {
                ASSERT_EQ(messages.shown.size(), 2u) << Lines(messages.shown);
                EXPECT_EQ(messages.shown[0].rfind(c.message, 0), 0u) << messages.shown[0];
            } else {
                EXPECT_EQ(messages.shown.size(), 1u) << Lines(messages.shown);
            }
        }
    }
    // Version 0 and negative ones read as version 2; a version-1 book is
    // brought up to date.
    std::string f = bytes;
    SetI16(f, 1621, 1);
    WriteAll(Path("Versión 1.nxh"), f);
    ASSERT_TRUE(LoadBook(book, Path("Versión 1.nxh")));
    EXPECT_EQ(book.Version(), 1);
    EXPECT_EQ(book.Header().Get(BookHdr::Author), "");
    EXPECT_EQ(book.Header().Get(BookHdr::ExportPrefix), "versi_n_"); // one "_" per character
    EXPECT_EQ(book.Header().Get(BookHdr::Language), 1033);
}

TEST_F(BookFileTest, VersionOneObjectsBecomeImagesAndFiles)
{
    // A version-1 book of 9 entries with one page, one clickable map and
    // one file link.
    OldBook old;
    old.version = 1;
    old.entries = 9;
    old.Add(0, Record(0, 292, [](TObjectRecord& r) { r.Set(RecPage::Subtype, 0); r.Set(RecPage::Title, "uno"); }));
    old.Add(6, Record(6, 667, [](TObjectRecord& r) {
                r.Set(RecImage::Subtype, 0);
                r.Set(RecImage::FileName, "mapa.gif");
                r.SetInt32At(0, 0);
                r.SetInt32At(174, 0);
            }));
    old.Add(2, Record(2, 93, [](TObjectRecord& r) {
                r.Set(RecFile::Subtype, 0);
                r.Set(RecFile::FileName, "doc.txt");
                r.SetInt32At(0, 0);
                r.SetInt32At(85, 0);
            }));
    const std::string name = Path("viejo.nxh");
    WriteAll(name, old.Bytes());
    TNXHset book;
    ASSERT_TRUE(LoadBook(book, name)) << Lines(messages.shown);
    EXPECT_EQ(book.ObjectCount(6), 0);
    EXPECT_EQ(book.ObjectCount(2), 0);
    TNXHoggetto* image = book.FindObject(6, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Type(), 5);
    EXPECT_EQ(image->Rec().Int32At(662), 0);
    EXPECT_EQ(image->Rec().ByteAt(666), 0);
    EXPECT_EQ(image->Rec().Int32At(77), book.SaveCounter() - 1);
    TNXHoggetto* file = book.FindObject(2, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Type(), 3);
    EXPECT_EQ(book.FindObject(6, 1), nullptr);
    // No style records: the defaults were made.
    ASSERT_NE(book.DefaultStyle(), nullptr);
    EXPECT_EQ(book.DefaultStyle(), book.ObjectAt(17, 0));
}

TEST_F(BookFileTest, ZeroLengthFileOpensAsANewBook)
{
    const std::string name = Path("Nuevo Libro.nxh");
    WriteAll(name, "");
    TNXHset book;
    int after = 0;
    book.OnAfterNew = [&](TNXHset*) { ++after; };
    ASSERT_TRUE(LoadBook(book, name));
    EXPECT_EQ(book.NXHFileName(), name);
    EXPECT_EQ(book.GetExpPrefix(), "nuevo_li");
    EXPECT_EQ(book.Header().Get(BookHdr::Title), "Sin T\xEDtulo");
    EXPECT_GE(after, 1);
    EXPECT_TRUE(messages.shown.empty()) << Lines(messages.shown);
    // A save binds it for good.
    ASSERT_TRUE(SaveBook(book, name, 2, false));
    EXPECT_EQ(Name(ReadAll(name), 4), "Nuevo Libro");
}

TEST_F(BookFileTest, MissingFileChangesNothing)
{
    TNXHset book;
    book.NewObject(TOggettiHel::testoHtml);
    EXPECT_FALSE(LoadBook(book, Path("no.nxh")));
    EXPECT_EQ(messages.shown, std::vector<std::string>{"W:" + Path("no.nxh") + " no existe"});
    EXPECT_EQ(book.ObjectCount(0), 1);
}

TEST_F(BookFileTest, PathsThatAreNotRegularFilesAreRefusedAtOnce)
{
    // Opening a pipe would wait for a writer, a device could be read
    // without end: neither is opened, and a folder is not called missing.
    const std::string folder = Path("carpeta.nxh");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string fifo = Path("tubo.nxh");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = Path("enlace.nxh");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    for (const std::string& path : {folder, fifo, link, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        TNXHset book;
        book.NewObject(TOggettiHel::testoHtml)->Rec().Set(RecPage::Title, "sigue");
        messages.shown.clear();
        EXPECT_FALSE(LoadBook(book, path));
        EXPECT_EQ(messages.shown, std::vector<std::string>{"W:" + path + " no es un archivo"});
        EXPECT_EQ(book.ObjectAt(0, 0)->Rec().Get(RecPage::Title), "sigue");
        EXPECT_EQ(book.BookFileStream(), nullptr);
        // Links into such a path give nothing either.
        EXPECT_EQ(OtherBookPageTitle(path, 0), "");
        EXPECT_EQ(OtherBookPageFileName(path, 0, ".htm"), "");
    }
    // A link to a real book opens it.
    TNXHset source;
    ASSERT_TRUE(SaveBook(source, Path("real.nxh"), 2, false));
    const std::string toBook = Path("al_libro.nxh");
    ASSERT_EQ(::symlink(Path("real.nxh").c_str(), toBook.c_str()), 0);
    TNXHset book;
    EXPECT_TRUE(LoadBook(book, toBook));
}

TEST_F(BookFileTest, CoverAndSummaryOutsideThePagesBecomeZero)
{
    TNXHset book;
    book.NewObject(TOggettiHel::testoHtml);
    book.NewObject(TOggettiHel::testoHtml);
    book.Header().Set(BookHdr::CoverPage, 2);
    book.Header().Set(BookHdr::SummaryPage, -3);
    ASSERT_TRUE(SaveBook(book, Path("tapa.nxh"), 2, false));
    EXPECT_EQ(book.GetCoverPageId(), 0);
    EXPECT_EQ(book.GetSummaryPageId(), 0);
    book.Header().Set(BookHdr::CoverPage, 1);
    ASSERT_TRUE(SaveBook(book, Path("tapa.nxh"), 2, false));
    EXPECT_EQ(book.GetCoverPageId(), 1);
}

// --- other books ------------------------------------------------------------------

TEST_F(BookFileTest, PeeksIntoOtherBooks)
{
    TNXHset other;
    for (int i = 0; i < 30; ++i)
        other.NewObject(TOggettiHel::testoHtml)->Rec().Set(RecPage::Title, "P\xE1gina " + std::to_string(i));
    other.SetExpPrefix("Guia");
    other.Header().Set(BookHdr::CoverPage, 4);
    const std::string name = Path("guia.nxh");
    ASSERT_TRUE(SaveBook(other, name, 2, false));

    EXPECT_EQ(OtherBookPageFileName(name, 4, ".htm"), "Guia_index.htm");
    EXPECT_EQ(OtherBookPageFileName(name, 26, ".htm"), "Guia_00001a.htm");
    EXPECT_EQ(OtherBookPageFileName(name, -1, ".htm"), "");
    EXPECT_EQ(OtherBookPageFileName(Path("nada.nxh"), 1, ".htm"), "");
    EXPECT_EQ(OtherBookPageTitle(name, 26), "P\xE1gina 26");
    EXPECT_EQ(OtherBookPageTitle(name, 30), "");
    EXPECT_EQ(OtherBookPageTitle(name, MakeObjectId(17, 0)), ""); // not a page
    EXPECT_EQ(OtherBookPageTitle(name, -5), "");

    std::string f = ReadAll(name);
    SetI16(f, 1621, 1);
    WriteAll(Path("vieja.nxh"), f);
    EXPECT_EQ(OtherBookPageFileName(Path("vieja.nxh"), 3, ".htm"), "LinkToOldHypertext.htm");
    SetI16(f, 1621, 3);
    WriteAll(Path("nueva.nxh"), f);
    EXPECT_EQ(OtherBookPageTitle(Path("nueva.nxh"), 3), "");
    // A header alone: no directory to read.
    WriteAll(Path("corta.nxh"), f.substr(0, 1978));
    EXPECT_EQ(OtherBookPageTitle(Path("corta.nxh"), 3), "");
}

TEST_F(BookFileTest, AuthorIsInTheBooksCodePage)
{
    environment.user = "Jos\xC3\xA9 Mu\xC3\xB1oz"; // UTF-8 from the system
    TNXHset book;
    EXPECT_EQ(book.Header().Get(BookHdr::Author), "Jos\xE9 Mu\xF1oz");
    environment.codePage = 1251;
    environment.user = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"; // Cyrillic
    TNXHset other;
    EXPECT_EQ(other.Header().Get(BookHdr::Author), "\xC8\xE2\xE0\xED");
}

TEST_F(BookFileTest, OpeningThroughTheFileName)
{
    TNXHset source;
    source.NewObject(TOggettiHel::testoHtml)->Rec().Set(RecPage::Title, "abierto");
    ASSERT_TRUE(SaveBook(source, Path("abrir.nxh"), 2, false));
    TNXHset book;
    std::vector<std::string> events;
    book.OnBeforeNew = [&](TNXHset*) { events.push_back("before"); };
    book.OnAfterNew = [&](TNXHset*) { events.push_back("after"); };
    ASSERT_TRUE(book.SetNXHFileName(Path("abrir.nxh")));
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(book.ObjectAt(0, 0)->Rec().Get(RecPage::Title), "abierto");
    EXPECT_EQ(book.PasswordFile(), Path("abrir.tsp"));
    EXPECT_EQ(book.DefaultStyle(), book.ObjectAt(17, 0));
    EXPECT_EQ(book.DefaultTableStyle(), book.ObjectAt(17, 1));
    // A missing file: only the first event, and the book stays.
    events.clear();
    EXPECT_FALSE(book.SetNXHFileName(Path("falta.nxh")));
    EXPECT_EQ(events, std::vector<std::string>{"before"});
    EXPECT_EQ(book.NXHFileName(), Path("abrir.nxh"));
}

TEST_F(BookFileTest, PasswordsOfANewBookGoWithItsFirstSave)
{
    TNXHset book;
    const std::string temp = book.PasswordFile();
    ASSERT_EQ(BookText::BaseName(temp), "tmppass.tsp");
    WriteAll(temp, "[globalpasswords]\r\npass3=clave\r\n");
    ASSERT_TRUE(SaveBook(book, Path("nuevo.nxh"), 2, false));
    EXPECT_EQ(ReadAll(Path("nuevo.tsp")), "[globalpasswords]\r\npass3=clave\r\n");
    EXPECT_EQ(book.PasswordFile(), Path("nuevo.tsp"));
    // Saving a book named like a password file never copies over the book.
    ASSERT_TRUE(SaveBook(book, Path("raro.tsp"), 2, false));
    EXPECT_EQ(ReadAll(Path("raro.tsp")).substr(0, 4), "KOVO");
}

TEST_F(BookFileTest, ProtectedPageWithTheRealPasswordStore)
{
    BookServices::SetPasswords(nullptr); // the book's own store and codec
    TNXHset book;
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    const std::string text = std::string("<Z S0 >p\xE1gina protegida ") + std::string(200, 'x') + '\0';
    page->SetMemoryData(std::make_unique<TMemoryStream>(text));
    page->Rec().Set(RecPage::PasswordSlot, 5 + 128);
    SetPagePassword(5, book, "Clave"); // before the book has a file
    const int index = page->Index();    // the save loads the book again
    const std::string name = Path("protegido.nxh");
    ASSERT_TRUE(SaveBook(book, name, 2, false)) << Lines(book.ErrorList());
    EXPECT_EQ(ReadAll(name).find("protegida"), std::string::npos);

    TNXHset loaded;
    ASSERT_TRUE(LoadBook(loaded, name));
    TNXHoggetto* back = loaded.ObjectAt(0, index);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Rec().Get(RecPage::PasswordSlot), 5);
    EXPECT_EQ(GetPagePassword(5, loaded), "Clave");
    ASSERT_TRUE(DecodifIfNeeded(*back));
    EXPECT_EQ(back->MemoryData()->Bytes(), text);
    BookServices::SetPasswords(&passwords);
}

} // namespace bookFileTest
