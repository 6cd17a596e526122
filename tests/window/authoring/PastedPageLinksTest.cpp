// A page's text copied from one book and pasted into another, with the
// real keys on the display: its links to pages of the first book ("índice",
// "anterior") become links into that book, saved so; opened again by a new
// main window, a double click on each opens the first book on the page it
// named. A text whose book has no file yet is pasted without those links
// and the user is told.
#include "AuthoringWindow.h"
#include "PointerDrag.h"
#include "RealKeys.h"

#include "book/uNXHrecord.h"
#include "foundation/KoClipbrd.h"
#include "foundation/u3Utils_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>

namespace pastedPageLinksTest {

using namespace authwin;
using namespace pointerdrag;

const std::string kZero(1, '\0');

std::string Link(int32_t page, const std::string& text)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(page));
    return tag + text + "<%>";
}

// The first book: a contents page, two pages, and a last page whose text
// links back to the contents ("indice") and to the page before it
// ("anterior").
std::string WriteFirstBook(const QString& file, std::vector<int32_t>& pages)
{
    TNXHset book;
    book.NewBook();
    for (const char* title : {"Contenido", "Primera", "Segunda", "Tercera"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, std::string(title));
        pages.push_back(page->Index());
    }
    for (size_t i = 0; i + 1 < pages.size(); ++i)
        book.FindObject(0, pages[i])->SetMemoryData(
            std::make_unique<TMemoryStream>("<Z S0 >pagina " + std::to_string(i) + kZero));
    book.FindObject(0, pages.back())
        ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir al " + Link(pages[0], "indice") + " o a la " +
                                                        Link(pages[2], "anterior") + " fin" + kZero));
    QDir().mkpath(QFileInfo(file).absolutePath());
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The second book: two pages of its own.
std::string WriteSecondBook(const QString& file)
{
    std::vector<int32_t> pages;
    return authtest::WriteBook(file, {"portada del otro libro", "texto del otro libro"}, &pages);
}

// The character places of a word in the box's text, with the link each
// character has.
struct TWord {
    TNXHcharPos at{-1, -1};
    int32_t link = -1;
};

TWord FindWord(TNXHbox* box, const std::string& word)
{
    TWord found;
    for (int i = 0; box && i < box->Model().ParagraphCount(); ++i) {
        const TNXHparag& p = box->Model().Paragraph(i);
        const size_t at = p.text.find(word);
        if (at != std::string::npos) {
            found.at = {i, static_cast<int>(at) + 1};
            found.link = p.Records()[at + 1].linkId;
            return found;
        }
    }
    return found;
}

class PastedPageLinksTest : public AuthoringWindowTest {
protected:
    PastedPageLinksTest() : AuthoringWindowTest("pastedlinks") {}

    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed";
        first = WriteFirstBook(env.dir + "/otros/primero.nxh", firstPages);
        second = WriteSecondBook(env.dir + "/segundo.nxh");
    }

    // The last page of the first book, all its text copied with the keys.
    void CopyLastPageOfFirstBook()
    {
        OpenWindowOn(first);
        form->Editor()->SetMainPageNumber(firstPages.back());
        ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), "indice").at.paragraph >= 0; }))
            << "the first book's last page is not shown";
        ASSERT_TRUE(WaitStill(Box()));
        ASSERT_NO_FATAL_FAILURE(CopyAllOfShownPage());
    }

    // A click on the shown page's word "fin", Editar > Seleccionar todo,
    // then Ctrl+C.
    void CopyAllOfShownPage()
    {
        ASSERT_TRUE(ClickAt(PlaceOf(FindWord(Box(), "fin").at)));
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
        QApplication::clipboard()->clear();
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Seleccionar todo"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->Selection().hasSelection && Box()->hasFocus(); }))
            << "nothing was selected";
        ASSERT_TRUE(tometest::PressKeys({"ctrl+c"}));
        ASSERT_TRUE(tometest::waitUntil([] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            return data && data->hasFormat(QString::fromLatin1(CF_KOOBJECTS));
        })) << "Ctrl+C copied nothing";
    }

    // The second book's second page, the text pasted at its end with the keys.
    void PasteIntoSecondBook()
    {
        file = second;
        Reopen();
        form->Editor()->SetMainPageNumber(1);
        ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), "otro libro").at.paragraph >= 0; }))
            << "the second book's page is not shown";
        ASSERT_TRUE(WaitStill(Box()));
        const TWord word = FindWord(Box(), "libro");
        ASSERT_TRUE(ClickAt(PlaceOf({word.at.paragraph, word.at.character + 3})));
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
        ASSERT_TRUE(tometest::PressKeys({"ctrl+End"}));
        ASSERT_TRUE(tometest::PressKeys({"ctrl+v"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), "anterior").at.paragraph >= 0; }))
            << "Ctrl+V pasted nothing: " << authtest::Texts(Box());
    }

    void Save()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << "the book was not saved";
    }

    QPoint PlaceOf(TNXHcharPos place)
    {
        const TNXHtextPos at = Box()->Navigator().Resolve(place);
        return Box()->mapToGlobal(QPoint(at.x + 1, at.y + at.lineHeight / 2));
    }

    std::string first, second;
    std::vector<int32_t> firstPages;
};

// The stored page's link tags that name pages, and the addresses of the
// book's links, as a new start of the program reads them.
struct TStoredLinks {
    int pageTags = 0;
    std::vector<std::string> addresses;
};

TStoredLinks ReadStoredLinks(const std::string& file, int32_t pageIndex)
{
    TStoredLinks stored;
    TNXHset book;
    if (!book.SetNXHFileName(file))
        return stored;
    TNXHoggetto* page = book.FindObject(0, pageIndex);
    if (!page)
        return stored;
    const std::string markup = ReadPageMarkup(*page, false);
    for (size_t at = markup.find("<$"); at != std::string::npos; at = markup.find("<$", at + 2)) {
        uint8_t kind = 0;
        uint32_t number = 0;
        ParseHexId(markup.substr(at + 1, 9).c_str(), kind, number);
        if (kind == 0)
            ++stored.pageTags;
    }
    for (int32_t i = 0; i < book.ObjectCount(1); ++i)
        if (TNXHoggetto* link = book.FindObject(1, i); link && !link->IsFree())
            stored.addresses.push_back(link->GetName());
    return stored;
}

TEST_F(PastedPageLinksTest, LinksToPagesOfTheFirstBookOpenThatBook)
{
    ASSERT_NO_FATAL_FAILURE(CopyLastPageOfFirstBook());
    ASSERT_NO_FATAL_FAILURE(PasteIntoSecondBook());
    ASSERT_NO_FATAL_FAILURE(Save());
    form.reset();
    QCoreApplication::processEvents();

    // As stored: no link names a page of the second book; the links name
    // the first book's pages.
    const TStoredLinks stored = ReadStoredLinks(second, 1);
    EXPECT_EQ(stored.pageTags, 0) << "the pasted text still links pages by their ids";
    for (int32_t page : {firstPages[0], firstPages[2]}) {
        const std::string address = "vorta://otros\\primero.nxh|" + std::to_string(page);
        EXPECT_NE(std::find(stored.addresses.begin(), stored.addresses.end(), address), stored.addresses.end())
            << "no link " << address << " among " << stored.addresses.size() << " links";
    }

    // Opened again: a double click on each link opens the first book on
    // the page it named.
    struct TFollow {
        const char* word;
        int32_t page;
    };
    for (const TFollow& follow : {TFollow{"indice", firstPages[0]}, TFollow{"anterior", firstPages[2]}}) {
        SCOPED_TRACE(follow.word);
        form.reset();
        QCoreApplication::processEvents();
        OpenWindowOn(second);
        form->Editor()->SetMainPageNumber(1);
        ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), follow.word).at.paragraph >= 0; }))
            << authtest::Texts(Box());
        ASSERT_TRUE(WaitStill(Box()));
        const TWord word = FindWord(Box(), follow.word);
        EXPECT_NE(word.link, -1) << "the pasted word has no link";
        ASSERT_TRUE(MoveTo(PlaceOf(word.at)));
        ASSERT_TRUE(tometest::xdotool({"click", "--repeat", "2", "1"}));
        EXPECT_TRUE(tometest::waitUntil([&] {
            return QFileInfo(QString::fromStdString(form->mainNXHset().NXHFileName())).canonicalFilePath()
                       == QFileInfo(QString::fromStdString(first)).canonicalFilePath()
                   && form->Editor()->MainPageNumber() == follow.page;
        })) << "the link shows page " << form->Editor()->MainPageNumber() << " of "
            << form->mainNXHset().NXHFileName();
    }
}

TEST_F(PastedPageLinksTest, ATextOfABookWithoutFileIsPastedWithoutItsPageLinks)
{
    ASSERT_NO_FATAL_FAILURE(CopyLastPageOfFirstBook());
    // As another program's unsaved book would have put it: the same data,
    // from a book that has no file yet.
    {
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(copied && copied->hasFormat(QString::fromLatin1(CF_KOORIGIN)))
            << "the copy does not say where the text comes from";
        auto* data = new QMimeData;
        for (const QString& format : copied->formats())
            data->setData(format, copied->data(format));
        data->setData(QString::fromLatin1(CF_KOORIGIN), QByteArray("1:1\0", 4));
        QApplication::clipboard()->setMimeData(data);
    }
    tometest::ModalAnswer told(
        tometest::messageBoxSaying(QString::fromUtf8("tenía enlaces a páginas de un libro que aún no se ha guardado")),
        [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    ASSERT_NO_FATAL_FAILURE(PasteIntoSecondBook());
    EXPECT_TRUE(tometest::waitUntil([&] { return told.answered(); }, 10000)) << "the user was not told";
    for (const char* word : {"indice", "anterior"})
        EXPECT_EQ(FindWord(Box(), word).link, -1) << word << " keeps a link";
    ASSERT_NO_FATAL_FAILURE(Save());
    form.reset();
    QCoreApplication::processEvents();
    const TStoredLinks stored = ReadStoredLinks(second, 1);
    EXPECT_EQ(stored.pageTags, 0) << "the pasted text links pages of the second book";
}

// How the program comes to another book after the copy.
struct TNextBook {
    const char* name;
    bool open; // Archivo > Abrir of a book with its file; else Archivo > Nuevo
};

void PrintTo(const TNextBook& c, std::ostream* os) { *os << c.name; }

class PastedFromNewBookTest : public PastedPageLinksTest, public ::testing::WithParamInterface<TNextBook> {};

// A book made with Archivo > Nuevo, not saved: its last page's text, with
// links to two of its pages, copied with the keys. The book's pages are
// stored as the program stores them.
TEST_P(PastedFromNewBookTest, ATextOfABookWithoutFileKeepsNoPageIdsInTheNextBook)
{
    OpenWindowOn(second);
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() != second && Box(); }))
        << "no new book";
    TNXHset& made = form->mainNXHset();
    std::vector<int32_t> pages;
    for (const char* title : {"Contenido", "Primera", "Segunda"}) {
        TNXHoggetto* page = made.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, std::string(title));
        page->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + std::string(title) + kZero));
        pages.push_back(page->Index());
    }
    made.FindObject(0, pages.back())
        ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir al " + Link(pages[0], "indice") + " o a la " +
                                                        Link(pages[1], "anterior") + " fin" + kZero));
    form->Editor()->SetMainPageNumber(pages.back());
    ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), "indice").at.paragraph >= 0; }))
        << "the new book's page is not shown";
    ASSERT_TRUE(WaitStill(Box()));
    ASSERT_TRUE(form->mainNXHset().NXHFileName().empty()) << "the new book has a file";
    ASSERT_NO_FATAL_FAILURE(CopyAllOfShownPage());

    // The next book, in the same main window; the new one is left unsaved.
    {
        tometest::ModalAnswer keep(tometest::messageBoxSaying("guardar los cambios"),
                                   [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::No); });
        if (GetParam().open) {
            tometest::ModalAnswer pick(tometest::fileDialog(), [&](QWidget* w) {
                tometest::answerFileDialog(w, QString::fromStdString(second));
            });
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Abrir ebook/elibro"}));
            ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == second; })) << "not opened";
        } else {
            ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Nuevo ebook/elibro"}));
            ASSERT_TRUE(tometest::waitUntil([&] {
                return Box() && form->mainNXHset().LiveObjectCount(0) == 1 && FindWord(Box(), "indice").at.paragraph < 0;
            })) << "no new book";
        }
    }
    const int32_t target = GetParam().open ? 1 : form->Editor()->MainPageNumber();
    form->Editor()->SetMainPageNumber(target);
    ASSERT_TRUE(tometest::waitUntil([&] { return Box() && Box()->isVisible(); }));
    ASSERT_TRUE(WaitStill(Box()));
    ASSERT_TRUE(ClickAt(Box()->mapToGlobal(QPoint(Box()->width() / 2, 5))));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+End"}));

    // Pasted as a text from another book without file is: without its
    // page links, and the user is told.
    tometest::ModalAnswer told(
        tometest::messageBoxSaying(QString::fromUtf8("tenía enlaces a páginas de un libro que aún no se ha guardado")),
        [](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
    ASSERT_TRUE(tometest::PressKeys({"ctrl+v"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return FindWord(Box(), "anterior").at.paragraph >= 0; }))
        << "Ctrl+V pasted nothing: " << authtest::Texts(Box());
    EXPECT_TRUE(tometest::waitUntil([&] { return told.answered(); }, 10000)) << "the user was not told";
    for (const char* word : {"indice", "anterior"})
        EXPECT_EQ(FindWord(Box(), word).link, -1) << word << " keeps a link";

    // Saved and read back: no link names a page by its id.
    std::string saved = second;
    if (GetParam().open) {
        ASSERT_NO_FATAL_FAILURE(Save());
    } else {
        saved = authtest::S(env.dir + "/pegado.nxh");
        tometest::ModalAnswer name(tometest::fileDialog(), [&](QWidget* w) {
            tometest::answerFileDialog(w, QString::fromStdString(saved));
        });
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar como"}));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->CurrentFileName() == saved && !form->IsModified(); }, 10000))
            << "not saved";
    }
    form.reset();
    QCoreApplication::processEvents();
    const TStoredLinks stored = ReadStoredLinks(saved, target);
    EXPECT_EQ(stored.pageTags, 0) << "the pasted text links pages of this book by the other book's ids";
}

INSTANTIATE_TEST_SUITE_P(NextBooks, PastedFromNewBookTest,
                         ::testing::Values(TNextBook{"Nuevo", false}, TNextBook{"Abrir", true}),
                         [](const ::testing::TestParamInfo<TNextBook>& info) { return std::string(info.param.name); });

} // namespace pastedPageLinksTest
