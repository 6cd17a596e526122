// The box that tells that a paste dropped links to a book without a file,
// under a real window manager: while the box waits for the user, the
// paste's progress window ("Clipboard") is not on the screen, so nothing
// stands over the box's words; the box is the window on top.
#include "AuthoringWindow.h"
#include "PointerDrag.h"
#include "RealKeys.h"
#include "WindowManager.h"

#include "book/uNXHrecord.h"
#include "foundation/KoClipbrd.h"
#include "foundation/u3timeElapse.h"
#include "textengine/uNXHbox_clip.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>

#include <algorithm>

namespace pasteBoxOnDesktopTest {

using namespace authwin;
using namespace pointerdrag;
using tometest::WindowManager;

const std::string kZero(1, '\0');

std::string Link(int32_t page, const std::string& text)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "<$%08x>", static_cast<unsigned>(page));
    return tag + text + "<%>";
}

// A book whose second page links to its first ("indice").
std::string WriteLinkingBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    std::vector<int32_t> pages;
    for (const char* title : {"Contenido", "Enlaces"}) {
        TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
        page->Rec().Set(RecPage::Title, std::string(title));
        pages.push_back(page->Index());
    }
    book.FindObject(0, pages[0])->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >contenido" + kZero));
    book.FindObject(0, pages[1])
        ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >ir al " + Link(pages[0], "indice") + " fin" + kZero));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// How often the box's text holds the word.
int Count(TNXHbox* box, const std::string& word)
{
    int count = 0;
    for (int i = 0; box && i < box->Model().ParagraphCount(); ++i) {
        const std::string& text = box->Model().Paragraph(i).text;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
    }
    return count;
}

bool Shows(TNXHbox* box, const std::string& word) { return Count(box, word) > 0; }

// What the screen showed while the box waited.
struct TSeen {
    bool boxStacked = false;
    bool progressShown = false;    // the program showed its progress window
    QString coveredBy;             // a window stacked over the box
    QString stackedWhenWorst;      // the stacking, bottom to top, when it went wrong
};

class PasteBoxOnDesktopTest : public AuthoringWindowTest {
protected:
    PasteBoxOnDesktopTest() : AuthoringWindowTest("pastebox") {}

    void SetUp() override
    {
        if (!tometest::HaveRealKeys())
            GTEST_SKIP() << "xdotool is not installed";
        std::string why;
        wm = WindowManager::shared(why);
        if (!wm)
            GTEST_SKIP() << "no window manager: " << why;
    }

    // Watches the screen for a while as the user reads the box: the
    // progress window has long had time to come (it comes after 200 ms of
    // a paste).
    TSeen Watch(QWidget* box)
    {
        TSeen seen;
        const unsigned long boxWindow = WindowManager::windowOf(box);
        seen.boxStacked = tometest::waitUntil([&] {
            const std::vector<unsigned long> s = wm->stacking();
            return std::find(s.begin(), s.end(), boxWindow) != s.end();
        }, 20000);
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 1500) {
            if (TFTimeElapse* progress = BoxClipboard::ProgressForm(); progress && progress->isVisible())
                seen.progressShown = true;
            const std::vector<unsigned long> s = wm->stacking();
            const auto at = std::find(s.begin(), s.end(), boxWindow);
            for (auto above = at == s.end() ? s.end() : at + 1; above != s.end(); ++above) {
                // The box's own transient windows (none here) aside, any
                // window over it hides its words.
                seen.coveredBy = WindowManager::title(*above);
                seen.stackedWhenWorst = wm->stackingTitles().join(QStringLiteral(" < "));
            }
            QTest::qWait(50);
        }
        return seen;
    }

    WindowManager* wm = nullptr;
};

TEST_F(PasteBoxOnDesktopTest, TheProgressWindowIsGoneWhileTheBoxOfDroppedLinksWaits)
{
    const std::string file = WriteLinkingBook(env.dir + "/enlaces.nxh");
    OpenWindowOn(file);
    form->Editor()->SetMainPageNumber(1);
    ASSERT_TRUE(tometest::waitUntil([&] { return Shows(Box(), "indice"); })) << "the page is not shown";
    ASSERT_TRUE(WaitStill(Box()));

    // Copied with the keys, then put back on the clipboard as another
    // program's book that has no file yet would have put it.
    ASSERT_TRUE(ClickAt(Box()->mapToGlobal(QPoint(Box()->width() / 2, 5))));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
    QApplication::clipboard()->clear();
    ASSERT_TRUE(tometest::clickMenu(form.get(), {"Editar", "Seleccionar todo"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return Box()->Selection().hasSelection && Box()->hasFocus(); }))
        << "nothing was selected";
    ASSERT_TRUE(tometest::PressKeys({"ctrl+c"}));
    ASSERT_TRUE(tometest::waitUntil([] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return data && data->hasFormat(QString::fromLatin1(CF_KOORIGIN));
    })) << "Ctrl+C copied nothing that says where it comes from";
    {
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        auto* data = new QMimeData;
        for (const QString& format : copied->formats())
            data->setData(format, copied->data(format));
        data->setData(QString::fromLatin1(CF_KOORIGIN), QByteArray("1:1\0", 4));
        QApplication::clipboard()->setMimeData(data);
    }

    // Pasted at the end of the page with the keys; the box is read, then
    // closed with its button.
    TSeen seen;
    tometest::ModalAnswer told(
        tometest::messageBoxSaying(QString::fromUtf8("tenía enlaces a páginas de un libro que aún no se ha guardado")),
        [&](QWidget* box) {
            seen = Watch(box);
            static_cast<QDialog*>(box)->accept();
        });
    ASSERT_TRUE(tometest::PressKeys({"ctrl+End"}));
    ASSERT_TRUE(tometest::PressKeys({"ctrl+v"}));
    ASSERT_TRUE(tometest::waitUntil([&] { return told.answered(); }, 20000)) << "the user was not told";
    EXPECT_TRUE(seen.boxStacked) << "the window manager never stacked the box";
    EXPECT_FALSE(seen.progressShown) << "the paste's progress window showed while the box waited";
    EXPECT_TRUE(seen.coveredBy.isEmpty()) << "\"" << seen.coveredBy.toStdString() << "\" stood over the box: "
                                          << seen.stackedWhenWorst.toStdString();
    EXPECT_TRUE(tometest::waitUntil([&] {
        const std::vector<unsigned long> s = wm->stacking();
        return std::none_of(s.begin(), s.end(),
                            [](unsigned long w) { return WindowManager::title(w) == QStringLiteral("Clipboard"); });
    })) << "the progress window stays after the paste: " << wm->stackingTitles().join(QStringLiteral(" < ")).toStdString();
    EXPECT_EQ(Count(Box(), "indice"), 2) << "the text was not pasted once: " << authtest::Texts(Box());
}

} // namespace pasteBoxOnDesktopTest
