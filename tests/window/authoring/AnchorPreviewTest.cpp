// The page previews of the link dialog ("Enlace a ...") show the anchors
// of the page, to be clicked, when the dialog asks for an anchor: opened
// by the special-links dialog (F5) from its "Normal" tab, or from its
// "Ancla" tab on the page itself. The anchor clicked, in the text or in a
// table cell, fills the anchor number; the link is saved with it and,
// after a new start, "Seguir enlace" leads to that anchor.
#include "AuthoringWindow.h"
#include "LinkDialogs.h"
#include "PopupMenus.h"
#include "WordClicks.h"

#include "book/uNXHrecord.h"
#include "book/uNXHspecLink.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3CollegaF.h"
#include "dialogs/u3linkSpecF.h"
#include "pageview/uNXHvisu_icons.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace anchorPreviewTest {

using namespace authwin;

constexpr int32_t kCover = 0;
constexpr int32_t kTarget = 1; // "Destino": anchor 3 in its text, anchor 7 in a table cell
constexpr int kTextAnchor = 3;
constexpr int kCellAnchor = 7;
const std::string kEnd(1, '\0');

TNXHoggetto* NewAnchor(TNXHset& book, int number)
{
    TNXHoggetto* anchor = book.NewObject(TOggettiHel::shortObj);
    anchor->SetSubtype(14);
    anchor->Rec().Set(RecMarker::Reference, number);
    return anchor;
}

std::string WriteAnchorsBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    book.Header().Set(BookHdr::Title, std::string("Libro con anclas"));
    TNXHoggetto* cover = book.NewObject(TOggettiHel::testoHtml);
    cover->SetName("Portada");
    cover->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >Portada con enlazar para probar" + kEnd));
    TNXHoggetto* target = book.NewObject(TOggettiHel::testoHtml);
    target->SetName("Destino");
    TNXHoggetto* table = authtest::AddTable2x2(book);
    target->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >Destino arriba<Z S0 >texto " + authtest::MarkOf(*NewAnchor(book, kTextAnchor)) +
        " sigue<Z S0 >" + authtest::MarkOf(*table) + "<Z S0 >a1<T><Z S0 >celda " +
        authtest::MarkOf(*NewAnchor(book, kCellAnchor)) + " fin<T><Z S0 >a2<T><Z S0 >b2<T><Z S0 >despues con enlazar aqui" +
        kEnd));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

bool IsAnchor(const TNXHoggetto* o, int number)
{
    return o && o->Type() == static_cast<int>(TOggettiHel::shortObj) && o->Subtype() == 14 &&
           o->Rec().Get(RecMarker::Reference) == number;
}

// The anchor icon of that number that the dialog shows, or nil.
TMyyBelPanel* ShownAnchor(QWidget* dialog, int number)
{
    for (TMyyBelPanel* panel : dialog->findChildren<TMyyBelPanel*>())
        if (panel->isVisible() && IsAnchor(panel->Object(), number))
            return panel;
    return nullptr;
}

struct TCase {
    const char* name;
    int32_t source;  // the page whose word gets the link
    const char* tab; // of the special-links dialog
    int anchor;      // the anchor clicked in the preview
    uint8_t display; // stored
};

class AnchorPreviewTest : public AuthoringWindowTest {
protected:
    AnchorPreviewTest() : AuthoringWindowTest("anchorpreview") {}

    void SetUp() override { file = WriteAnchorsBook(env.dir + "/anclas.nxh"); }

    void StartOn(int32_t page)
    {
        form.reset();
        StartWindow(file);
        Reopen(page);
        ASSERT_TRUE(tometest::showAndActivate(form.get()));
        ASSERT_EQ(form->Editor()->MainPageNumber(), page);
    }

    // What the link dialog showed: the anchor number before and after the
    // click on the anchor, the anchor's size.
    struct TSeen {
        bool special = false, pages = false, anchorShown = false;
        int before = 0, after = 0, mode = -1;
        QSize size;
    };

    void MakeLink(const TCase& c, TSeen& seen)
    {
        tometest::ModalAnswer linkSpec(tometest::modalOf<TFLinkSpec>(), [&](QWidget* w) {
            auto* d = static_cast<TFLinkSpec*>(w);
            seen.special = true;
            tometest::ChooseDialogTab(d, QString::fromUtf8(c.tab));
            if (d->PageControl1->currentWidget() == d->TSnormal)
                QTest::mouseClick(d->RGnormal->Item(0), Qt::LeftButton, {}, QPoint(6, d->RGnormal->Item(0)->height() / 2));
            EXPECT_TRUE(tometest::clickButton(w, QStringLiteral("Ok")));
        });
        tometest::ModalAnswer pageDialog(tometest::modalOf<TFCollega>(), [&](QWidget* w) {
            auto* d = static_cast<TFCollega*>(w);
            seen.pages = true;
            seen.mode = d->Mode;
            if (d->Mode != 3)
                tometest::ClickPageInLinkList(w, kTarget);
            seen.before = d->AnchorValue();
            seen.anchorShown = tometest::waitUntil([&] {
                TMyyBelPanel* a = ShownAnchor(w, c.anchor);
                return a && a->width() > 1 && a->height() > 12;
            }, 5000);
            if (TMyyBelPanel* a = ShownAnchor(w, c.anchor)) {
                seen.size = a->size();
                if (seen.anchorShown)
                    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() / 2, a->height() / 2));
            }
            tometest::waitUntil([&] { return d->AnchorValue() == c.anchor; }, 3000);
            seen.after = d->AnchorValue();
            EXPECT_TRUE(tometest::clickButton(w, QStringLiteral("Ok")));
        });
        TNXHbox* box = form->Editor()->GetMainTextBox();
        ASSERT_NO_FATAL_FAILURE(tometest::DoubleClickWord(box, "enlazar"));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : box, Qt::Key_F5);
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(seen.special) << "no special-links dialog";
        ASSERT_TRUE(seen.pages) << "no link dialog";
    }
};

TEST_F(AnchorPreviewTest, TheClickedAnchorOfThePreviewIsStoredAndFollowed)
{
    const TCase cases[] = {
        {"Normal: an anchor in the text of another page", kCover, "Normal", kTextAnchor, SpecialLink::CurrentWithAnchor},
        {"Normal: an anchor in a table cell of another page", kCover, "Normal", kCellAnchor, SpecialLink::CurrentWithAnchor},
        {"Ancla: an anchor in a table cell of the page itself", kTarget, "Ancla", kCellAnchor,
         SpecialLink::AnchorOnly},
        {"Ancla: an anchor in the text of the page itself", kTarget, "Ancla", kTextAnchor, SpecialLink::AnchorOnly},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        file = WriteAnchorsBook(env.dir + "/anclas.nxh");
        ASSERT_NO_FATAL_FAILURE(StartOn(c.source));
        TSeen seen;
        ASSERT_NO_FATAL_FAILURE(MakeLink(c, seen));
        EXPECT_EQ(seen.mode, c.display == SpecialLink::AnchorOnly ? 3 : 1);
        // A new link starts without anchor; the "Ancla" tab hands on its
        // own field's value.
        EXPECT_EQ(seen.before, c.display == SpecialLink::AnchorOnly ? 0 : -1);
        EXPECT_TRUE(seen.anchorShown) << "the preview shows no anchor icon; its size is " << seen.size.width() << "x"
                                      << seen.size.height();
        EXPECT_EQ(seen.after, c.anchor) << "the click on the anchor did not take its number";
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Guardar ebook/elibro"}));
        ASSERT_FALSE(form->IsModified()) << "the book was not saved";

        // A new start: the word's link holds the anchor, and "Seguir
        // enlace" leads to it.
        ASSERT_NO_FATAL_FAILURE(StartOn(c.source));
        TNXHbox* box = form->Editor()->GetMainTextBox();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, tometest::PointOfWord(box, "enlazar"));
        QCoreApplication::processEvents();
        TNXHoggetto* link = box->GetTextAttributes()->GetLink();
        ASSERT_NE(link, nullptr) << "the word has no link after a new start";
        ASSERT_EQ(link->Type(), static_cast<int>(TOggettiHel::speclink));
        const TSpecialLinkRecord r = TSpecialLinkRecord::Read(link->Rec());
        EXPECT_EQ(r.Anchor, c.anchor);
        EXPECT_EQ(r.Display, c.display);

        const QPoint word = tometest::PointOfWord(box, "enlazar");
        ASSERT_NO_FATAL_FAILURE(
            tometest::ChooseFromPopup(form->Popup("PopupSpecLink"), box, word, "Seguicollegamento1"));
        auto atAnchor = [&] {
            auto* selected = qobject_cast<TNXHbox*>(form->Editor()->SelectedControl());
            if (form->Editor()->MainPageNumber() != kTarget || !selected)
                return false;
            const TNXHcharPos at = selected->GetSelStart();
            return at.paragraph >= 0 && at.paragraph < selected->Model().ParagraphCount() &&
                   IsAnchor(selected->Model().Paragraph(at.paragraph).ObjectOf(at.character), c.anchor);
        };
        EXPECT_TRUE(tometest::waitUntil(atAnchor, 5000))
            << "the link did not lead to the anchor; the page shown is " << form->Editor()->MainPageNumber();
        form.reset();
    }
}

} // namespace anchorPreviewTest
