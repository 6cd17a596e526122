// A special link "en marco o ventana" made with F5 on a word of the text.
// The dialog's frame map shows the editor's frames: a click on a frame
// names it ("Pag" and the page's number for a page that is not split),
// and leaving the dialog, with Ok or Cancel, shows no error. The link is
// saved; after a new start, in reading mode, a click on the word shows
// the target inside the named frame (a frame of the split page, or an
// independent frame of the page), and the page around it stays. An
// independent frame, whose view is always read-only, shows the target
// from "Seguir enlace" while the page is edited too.
#include "AuthoringWindow.h"
#include "BookPieces.h"
#include "LinkDialogs.h"
#include "PopupMenus.h"
#include "WordClicks.h"

#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3linkSpecF.h"
#include "foundation/uNXHsplit.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "textengine/uNXHTextAttributes.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <functional>
#include <memory>

namespace frameTargetLinkTest {

using namespace authwin;

// The pages of the fixture, by index.
constexpr int32_t kCover = 0;
constexpr int32_t kFramed = 1;   // split: "arriba" shows kSide, "abajo" the page itself
constexpr int32_t kSide = 2;
constexpr int32_t kTarget = 3;
constexpr int32_t kFloating = 4; // holds the independent frame "lateral" showing kSide

std::string WriteFramesBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro con marcos"));
    auto page = [&](const std::string& name, const std::string& text) {
        TNXHoggetto* p = book.NewObject(TOggettiHel::testoHtml);
        p->SetName(name);
        p->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >" + text + std::string(1, '\0')));
        return p;
    };
    page("Portada", "Portada con enlazar para probar");
    TNXHoggetto* framed = page("Marcos", "Marcos con enlazar para probar");
    TNXHoggetto* side = page("Lateral", "Lateral de la pagina");
    page("Destino", "Destino final del enlace");
    TNXHoggetto* floating = page("Flotante", "");

    TNonVisCornice root;
    root.Record() = tometest::FrameRecord("Pag1", 1, 0, 100, -1);
    root.AddChild().Record() = tometest::FrameRecord("arriba", 0, 0, 30, side->Index());
    root.AddChild().Record() = tometest::FrameRecord("abajo", 3, 2, 0, framed->Index());
    EXPECT_TRUE(tometest::SplitPage(book, *framed, root));

    TNXHoggetto* frame = tometest::AddFloatingFrame(book);
    TObjectRecord& r = frame->Rec();
    r.Set(RecFloatingFrame::HolderPage, floating->Index());
    r.Set(RecFloatingFrame::Page, side->Index());
    floating->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Flotante con enlazar para probar<Z S0 >" +
                                                            authtest::MarkOf(*frame) + "<Z S0 >fin" +
                                                            std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// The frames of a view whose name is given, depth first.
TNXHFrame* FrameNamed(TNXHCustomFrameSet* view, const std::string& name)
{
    std::function<TNXHFrame*(TNXHFrame*)> walk = [&](TNXHFrame* f) -> TNXHFrame* {
        if (!f)
            return nullptr;
        if (f->FrameName() == name)
            return f;
        for (const auto& c : f->ChildFrames())
            if (TNXHFrame* found = walk(c.data()))
                return found;
        return nullptr;
    };
    return walk(view ? view->RootFrame() : nullptr);
}

// The paragraphs of the page a frame shows.
std::string TextOfFrame(TNXHFrame* frame)
{
    TNXHpage* page = frame ? frame->PageSurface() : nullptr;
    return page ? authtest::Texts(page->TextBox()) : std::string("(no page)");
}

// A click where the user sees the frame in the dialog's frame map.
void ClickMapFrame(TNXHFrame* frame)
{
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(tometest::waitUntil([&] { return frame->isVisible() && frame->width() > 20; }, 5000))
        << "the frame is not shown in the map";
    QWidget* target = frame->InnerPanel();
    QWidget* under = target->childAt(target->rect().center());
    QWidget* hit = under ? under : target;
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(target, target->rect().center()));
}

class FrameTargetLinkTest : public AuthoringWindowTest {
protected:
    FrameTargetLinkTest() : AuthoringWindowTest("frametarget") {}

    void SetUp() override { file = WriteFramesBook(env.dir + "/marcos.nxh"); }

    void StartOn(int32_t page)
    {
        form.reset();
        StartWindow(file);
        Reopen(page);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    }

    // The text box in the view that shows that page.
    TNXHbox* BoxShowing(int32_t page)
    {
        for (TNXHpage* surface : form->Editor()->GetPageList())
            if (surface->PageObject() && surface->PageObject()->Index() == page && surface->TextBox())
                return surface->TextBox();
        return nullptr;
    }

    void Save()
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified()) << "the book was not saved";
    }

    // After a new start: the special link that the word carries, read
    // with the caret in the word.
    TSpecialLinkRecord SavedLink(int32_t page)
    {
        TSpecialLinkRecord r{};
        r.Subtype = 0;
        StartOn(page);
        TNXHbox* box = BoxShowing(page);
        EXPECT_NE(box, nullptr);
        if (!box)
            return r;
        QTest::mouseClick(box, Qt::LeftButton, {}, tometest::PointOfWord(box, "enlazar"));
        QCoreApplication::processEvents();
        TNXHoggetto* link = box->GetTextAttributes()->GetLink();
        EXPECT_NE(link, nullptr) << "the word has no link after a new start";
        if (link && link->Type() == static_cast<int>(TOggettiHel::speclink))
            r = TSpecialLinkRecord::Read(link->Rec());
        return r;
    }

    // Turns reading mode on through the menu's item.
    void ReadingMode()
    {
        QAction* item = form->Item("Sololettura1");
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_TRUE(tometest::waitUntil([&] { return form->Editor()->ReadOnly(); })) << "no reading mode";
    }

    // The frame-map case: F5 on the word of the page shown, the map's
    // frames clicked in order, then Cancel (nothing made) or the frame
    // chosen last and Ok, with the target page chosen.
    struct TDialogSeen {
        bool special = false, pages = false;
        std::vector<std::string> names; // EditNome after each click
    };
    void MakeFrameLink(int32_t page, const std::vector<std::string>& clicks, bool ok, TDialogSeen& seen,
                       const std::string& typed = {})
    {
        tometest::ModalAnswer noError(tometest::messageBoxSaying(QString::fromUtf8("Nessuna cornice")),
                                      [](QWidget* w) { static_cast<QMessageBox*>(w)->accept(); });
        tometest::ModalAnswer linkSpec(tometest::modalOf<TFLinkSpec>(), [&](QWidget* w) {
            auto* d = static_cast<TFLinkSpec*>(w);
            seen.special = true;
            tometest::ChooseDialogTab(d, QStringLiteral("en marco o ventana"));
            for (const std::string& name : clicks) {
                // The single frame of a page that is not split is the map's root.
                TNXHFrame* frame = name.empty() ? d->InsiemeCorniciFrame->RootFrame()
                                                : FrameNamed(d->InsiemeCorniciFrame, name);
                EXPECT_NE(frame, nullptr) << "no frame " << name << " in the map";
                if (!frame)
                    continue;
                ClickMapFrame(frame);
                seen.names.push_back(authtest::S(d->EditNome->text()));
            }
            if (!typed.empty()) {
                d->EditNome->clear();
                tometest::typeText(d->EditNome, QString::fromStdString(typed));
            }
            EXPECT_TRUE(tometest::clickButton(w, ok ? QStringLiteral("Ok") : QStringLiteral("Cancelar")));
        });
        tometest::ModalAnswer pageDialog(tometest::modalOf<TFCollega>(), [&](QWidget* w) {
            seen.pages = true;
            tometest::ClickPageInLinkList(w, kTarget);
            EXPECT_TRUE(tometest::clickButton(w, QStringLiteral("Ok")));
        });
        if (form->Editor()->MainPageNumber() != page) {
            form->Editor()->SetMainPageNumber(page);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        TNXHbox* box = BoxShowing(page);
        ASSERT_NO_FATAL_FAILURE(tometest::DoubleClickWord(box, "enlazar"));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : box, Qt::Key_F5);
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(seen.special) << "no special-links dialog";
        EXPECT_FALSE(noError.answered()) << "leaving the dialog showed the frame map error";
    }

    // After a new start in reading mode: a click on the linked word.
    void FollowWord(int32_t page)
    {
        ASSERT_NO_FATAL_FAILURE(StartOn(page));
        ASSERT_NO_FATAL_FAILURE(ReadingMode());
        TNXHbox* box = BoxShowing(page);
        ASSERT_NE(box, nullptr);
        const QPoint at = tometest::PointOfWord(box, "enlazar");
        ASSERT_GE(at.x(), 0);
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
    }
};

TEST_F(FrameTargetLinkTest, TheFrameMapNamesTheClickedFrameAndLeavingItShowsNoError)
{
    // A split page: each frame by its name; Cancel makes nothing.
    ASSERT_NO_FATAL_FAILURE(StartOn(kFramed));
    {
        SCOPED_TRACE("split page, Cancel");
        TDialogSeen seen;
        ASSERT_NO_FATAL_FAILURE(MakeFrameLink(kFramed, {"arriba", "abajo"}, false, seen));
        EXPECT_EQ(seen.names, (std::vector<std::string>{"arriba", "abajo"}));
        EXPECT_FALSE(seen.pages);
        EXPECT_FALSE(form->IsModified());
    }
    // A page that is not split: its own frame gives "Pag" and its number.
    {
        SCOPED_TRACE("page not split, Cancel");
        TDialogSeen seen;
        ASSERT_NO_FATAL_FAILURE(MakeFrameLink(kCover, {""}, false, seen));
        EXPECT_EQ(seen.names, (std::vector<std::string>{"Pag0"}));
    }
    // Ok on the split page with the upper frame.
    {
        SCOPED_TRACE("split page, Ok");
        TDialogSeen seen;
        ASSERT_NO_FATAL_FAILURE(MakeFrameLink(kFramed, {"abajo", "arriba"}, true, seen));
        EXPECT_EQ(seen.names, (std::vector<std::string>{"abajo", "arriba"}));
        EXPECT_TRUE(seen.pages);
    }
    ASSERT_NO_FATAL_FAILURE(Save());

    const TSpecialLinkRecord r = SavedLink(kFramed);
    EXPECT_EQ(r.Subtype, SpecialLink::LinkToTarget);
    EXPECT_EQ(r.Display, SpecialLink::NamedTarget);
    EXPECT_EQ(r.Name, "arriba");

    // A new start: the link shows the target in the upper frame.
    ASSERT_NO_FATAL_FAILURE(FollowWord(kFramed));
    EXPECT_TRUE(tometest::waitUntil([&] {
        return TextOfFrame(FrameNamed(form->Editor(), "arriba")).rfind("Destino final", 0) == 0;
    }, 5000)) << "the upper frame shows " << TextOfFrame(FrameNamed(form->Editor(), "arriba"));
    EXPECT_EQ(form->Editor()->MainPageNumber(), kFramed);
    EXPECT_EQ(TextOfFrame(FrameNamed(form->Editor(), "abajo")).rfind("Marcos con", 0), 0u);
}

TEST_F(FrameTargetLinkTest, ALinkNamingAnIndependentFrameShowsItsTargetInsideIt)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(kFloating));
    TDialogSeen seen;
    ASSERT_NO_FATAL_FAILURE(MakeFrameLink(kFloating, {}, true, seen, "lateral"));
    EXPECT_TRUE(seen.pages);
    ASSERT_NO_FATAL_FAILURE(Save());
    const TSpecialLinkRecord r = SavedLink(kFloating);
    EXPECT_EQ(r.Display, SpecialLink::NamedTarget);
    EXPECT_EQ(r.Name, "lateral");

    auto inner = [&]() -> TNXHCustomFrameSet* {
        const QList<TMyyFloating*> all = form->Editor()->findChildren<TMyyFloating*>();
        return all.size() == 1 ? all[0]->InnerView() : nullptr;
    };
    auto innerText = [&] {
        TNXHCustomFrameSet* view = inner();
        return view ? TextOfFrame(view->RootFrame()) : std::string("(no independent frame)");
    };
    // While editing, "Seguir enlace" of the word's pop-up menu.
    {
        SCOPED_TRACE("editing, Seguir enlace");
        ASSERT_NO_FATAL_FAILURE(StartOn(kFloating));
        ASSERT_TRUE(tometest::waitUntil([&] { return innerText().rfind("Lateral", 0) == 0; }, 5000)) << innerText();
        TNXHbox* box = BoxShowing(kFloating);
        ASSERT_NE(box, nullptr);
        const QPoint word = tometest::PointOfWord(box, "enlazar");
        ASSERT_NO_FATAL_FAILURE(
            tometest::ChooseFromPopup(form->Popup("PopupSpecLink"), box, word, "Seguicollegamento1"));
        EXPECT_TRUE(tometest::waitUntil([&] { return innerText().rfind("Destino final", 0) == 0; }, 5000))
            << "the independent frame shows " << innerText();
        EXPECT_EQ(form->Editor()->MainPageNumber(), kFloating) << "the link replaced the page";
    }
    // In reading mode, a click on the word.
    {
        SCOPED_TRACE("reading mode, click");
        ASSERT_NO_FATAL_FAILURE(FollowWord(kFloating));
        EXPECT_TRUE(tometest::waitUntil([&] { return innerText().rfind("Destino final", 0) == 0; }, 5000))
            << "the independent frame shows " << innerText();
        EXPECT_EQ(form->Editor()->MainPageNumber(), kFloating) << "the link replaced the page";
    }
}

} // namespace frameTargetLinkTest
