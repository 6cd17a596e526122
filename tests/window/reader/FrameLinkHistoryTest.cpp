// The reading program's history and text size after links that show a
// page inside a frame. Started on a split page (/PAGE=), a click on a link
// of the left frame shows a page in the named right frame; "Tapa" then
// shows the cover: "Previo" is enabled, the history box lists the split
// page and the cover, "Previo" shows the split page again with its own
// frames, "Próximo" the cover, and "Zoom +" shows the page the history is
// on. A book imported from an xText file, whose links show their page in
// the link's own frame, walks its pages by those links: each one is in the
// history, and "Zoom +" shows the last one.
#include "ReaderWindowFixture.h"

#include "ReaderTestUtil.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/common/BookPieces.h"
#include "tests/window/authoring/RealPointer.h"
#include "tests/window/common/AnchorInView.h"

#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "book/uNXHspecLink.h"
#include "convert/uNXHtoTxt.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "reader/uReaderHistory.h"
#include "textengine/uNXHbox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace frameLinkHistoryTest {

// The paragraphs of the page that the frame of that name shows.
std::string FrameText(TMainForm& form, const char* name)
{
    auto* frame = form.Editor->findChild<TNXHFrame*>(QString::fromLatin1(name));
    TNXHpage* page = frame ? frame->PageSurface() : nullptr;
    TNXHbox* box = page ? page->TextBox() : nullptr;
    if (!box)
        return "(no page)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// What the history box lists, one entry after the other.
std::vector<std::string> HistoryBox(TMainForm& form)
{
    std::vector<std::string> items;
    for (int i = 0; i < form.HistoryCombo->count(); ++i)
        items.push_back(form.HistoryCombo->itemText(i).toStdString());
    return items;
}

class FrameLinkHistoryTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        if (!realPointer::Available())
            GTEST_SKIP() << "xdotool is not installed";
        dir = tometest::newScratchSubdir("framelinkhistory");
    }

    // Clicks the link word where the screen shows it, and waits until the
    // page of the named frame (or the whole view, for nullptr) shows `then`.
    void ClickWord(const std::string& word, const char* frame, const std::string& then)
    {
        QPoint at;
        TNXHbox* box = anchorinview::WordToClick(form->Editor, word, false, at);
        ASSERT_NE(box, nullptr) << "no page shows " << word;
        // The word is where the window system shows the box.
        ASSERT_TRUE(tometest::waitUntil([&] {
            box = anchorinview::WordToClick(form->Editor, word, false, at);
            return box && QApplication::widgetAt(box->mapToGlobal(at)) == box;
        })) << word << " is not on the screen where its page is";
        ASSERT_TRUE(realPointer::ClickOn(box, at)) << "the pointer did not reach " << word;
        std::string shown;
        EXPECT_TRUE(tometest::waitUntil([&] {
            shown = frame ? FrameText(*form, frame) : readertest::ShownText(*form);
            return shown == then;
        })) << "after a click on " << word << ": " << shown;
        // The pointer leaves the link, so that the next click is a new one.
        realPointer::MoveTo(form->mapToGlobal(QPoint(2, 2)));
    }
    // Starts the window and gives it room for the frames side by side.
    void StartOn(const std::vector<std::string>& args)
    {
        Start(args);
        if (HasFatalFailure())
            return;
        form->resize(900, 650);
        readertest::Settle(*form);
        QRect last;
        ASSERT_TRUE(Steadily([&] {
            const QRect now = form->geometry();
            const bool same = now == last;
            last = now;
            return same && form->Editor->width() > 700;
        })) << "the window did not settle at its new size";
    }
    // A toolbar button of the window, clicked.
    void Press(const char* button)
    {
        QAction* action = form->Item(button);
        ASSERT_NE(action, nullptr) << button;
        ASSERT_TRUE(action->isEnabled()) << button << " is grey";
        ASSERT_TRUE(tometest::clickToolButton(form.get(), action)) << button;
    }
    bool Enabled(const char* item) { return form->Item(item) && form->Item(item)->isEnabled(); }
    std::string Entry(int page) const { return TReaderHistory::Entry(book.toStdString(), page); }
    // Zoom + from the menu; the page shown afterwards.
    int32_t ZoomIn()
    {
        EXPECT_TRUE(tometest::clickMenu(form.get(), {"Ebook / elibro", "Zoom +"}));
        readertest::Settle(*form);
        return form->Editor->MainPageNumber();
    }

    QString dir;
    QString book;
};

TEST_F(FrameLinkHistoryTest, AfterALinkIntoANamedFrameTheHistoryAndZoomFollowEveryPageShown)
{
    // "Marcos" is split: "izquierda" shows "Indice", whose link shows
    // "Destino" in "derecha", which shows "Inicio" as stored.
    book = dir + "/marcos.nxh";
    readertest::TBookPlan plan;
    plan.pages = {"Portada del libro", "Marcos", "Indice", "Destino del enlace", "Inicio a la derecha"};
    plan.extra = [](TNXHset& b, const std::vector<int>& pages) {
        TNXHoggetto* link = tometest::AddSpecialLink(b, SpecialLink::LinkToTarget, b.FindObject(0, pages[3])->GetId(),
                                                     -1, SpecialLink::NamedTarget, "derecha");
        char run[16];
        std::snprintf(run, sizeof run, "<$%08x>", static_cast<unsigned>(link->GetId()));
        b.FindObject(0, pages[2])
            ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Indice: ver " + std::string(run) +
                                                            "eldestino<%> ahora" + std::string(1, '\0')));
        TNonVisCornice root;
        root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
        root.AddChild().Record() = tometest::FrameRecord("izquierda", 1, 0, 50, pages[2]);
        root.AddChild().Record() = tometest::FrameRecord("derecha", 3, 2, 0, pages[4]);
        EXPECT_TRUE(tometest::SplitPage(b, *b.FindObject(0, pages[1]), root));
    };
    const std::vector<int> pages = readertest::WriteBook(book, plan);
    StartOn({book.toStdString(), "/PAGE=" + std::to_string(pages[1])});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[1]);
    ASSERT_EQ(FrameText(*form, "derecha"), "Inicio a la derecha|");

    ClickWord("eldestino", "derecha", "Destino del enlace|");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]) << "the split page stays while its frame shows the link's page";

    Press("CoverButton");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[0]; }))
        << "Tapa did not show the cover: " << form->Editor->MainPageNumber();
    EXPECT_EQ(readertest::ShownText(*form), "Portada del libro|");
    const std::vector<std::string> both{Entry(pages[1]), Entry(pages[0])};
    EXPECT_TRUE(Enabled("BPrecedente")) << "Previo stays grey after Tapa";
    EXPECT_TRUE(Enabled("Indietro1"));
    EXPECT_FALSE(Enabled("Bseguente"));
    EXPECT_EQ(HistoryBox(*form), both);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 1);
    EXPECT_EQ(ZoomIn(), pages[0]) << "Zoom + shows another page than the one shown";
    EXPECT_EQ(readertest::ShownText(*form), "Portada del libro|");

    // Back to the split page: its frames show their own pages again.
    Press("BPrecedente");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[1]; }))
        << "Previo did not show the split page: " << form->Editor->MainPageNumber();
    EXPECT_TRUE(tometest::waitUntil([&] { return FrameText(*form, "derecha") == "Inicio a la derecha|"; }))
        << FrameText(*form, "derecha");
    EXPECT_EQ(FrameText(*form, "izquierda"), "Indice: ver eldestino ahora|");
    EXPECT_FALSE(Enabled("BPrecedente"));
    EXPECT_TRUE(Enabled("Bseguente"));
    EXPECT_EQ(HistoryBox(*form), both);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 0);
    EXPECT_EQ(ZoomIn(), pages[1]);

    // Once more into the frame, then forward with Próximo.
    ClickWord("eldestino", "derecha", "Destino del enlace|");
    if (HasFatalFailure())
        return;
    Press("Bseguente");
    ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor->MainPageNumber() == pages[0]; }))
        << "Próximo did not show the cover: " << form->Editor->MainPageNumber();
    EXPECT_EQ(readertest::ShownText(*form), "Portada del libro|");
    EXPECT_EQ(HistoryBox(*form), both);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 1);
    EXPECT_TRUE(Enabled("BPrecedente"));
    EXPECT_FALSE(form->Editor->IsShowingTmpFrameSet());
}

TEST_F(FrameLinkHistoryTest, TheLinksOfABookImportedFromXTextAreInTheHistoryAndZoomShowsTheLastPage)
{
    // Three pages whose titles between "~" become links to each other.
    const QString source = dir + "/hojas.txt";
    tometest::writeFile(source, QByteArray(".N Hojas\r\n"
                                           ".P Hoja 001\r\nprimera ~Hoja 002~ sigue\r\n"
                                           ".P Hoja 002\r\nsegunda ~Hoja 003~ sigue\r\n"
                                           ".P Hoja 003\r\ntercera y ultima\r\n"));
    book = dir + "/hojas.nxh";
    std::vector<int> pages;
    {
        TNXHset made;
        made.NewBook();
        TNXHtoTxt importer;
        importer.SetLinkedNXHset(&made);
        const int32_t first = importer.ImportXText({source.toStdString()});
        ASSERT_GE(first, 0);
        for (int i = 0; i < made.ObjectCount(0); ++i)
            if (TNXHoggetto* p = made.ObjectAt(0, i); p && !p->IsFree() && p->GetName().rfind("Hoja ", 0) == 0)
                pages.push_back(p->Index());
        ASSERT_EQ(pages.size(), 3u);
        made.Header().Set(BookHdr::CoverPage, pages[0]);
        ASSERT_TRUE(SaveBook(made, book.toStdString(), 2, false));
    }
    StartOn({book.toStdString()});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(form->Editor->MainPageNumber(), pages[0]);

    ClickWord("Hoja 002", nullptr, "segunda Hoja 003 sigue||");
    if (HasFatalFailure())
        return;
    ClickWord("Hoja 003", nullptr, "tercera y ultima||");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[2]);
    EXPECT_TRUE(Enabled("BPrecedente")) << "Previo stays grey after the links";
    const std::vector<std::string> all{Entry(pages[0]), Entry(pages[1]), Entry(pages[2])};
    EXPECT_EQ(HistoryBox(*form), all);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 2);
    EXPECT_EQ(ZoomIn(), pages[2]) << "Zoom + shows another page than the one shown";
    EXPECT_EQ(readertest::ShownText(*form), "tercera y ultima||");

    Press("BPrecedente");
    EXPECT_TRUE(tometest::waitUntil([&] { return readertest::ShownText(*form) == "segunda Hoja 003 sigue||"; }))
        << readertest::ShownText(*form);
    EXPECT_EQ(form->Editor->MainPageNumber(), pages[1]);
    EXPECT_EQ(form->HistoryCombo->currentIndex(), 1);
    EXPECT_TRUE(Enabled("Bseguente"));
}

} // namespace frameLinkHistoryTest
