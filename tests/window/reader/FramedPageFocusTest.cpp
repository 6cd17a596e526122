// The reading program under a real window manager, on a page split into a
// narrow column and a column holding an independent frame: the split shows
// from the start (the page's number given on the command line), and a frame
// whose page takes the keyboard (a click on its text, Ctrl+Tab, Tab) keeps
// its page inside its own column; Tab goes on from the frames to the
// window's other controls.
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"
#include "WindowTest.h"
#include "tests/window/authoring/PointerDrag.h"

#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "pageview/uNXHvisu_floating.h"
#include "platform/Streams.h"
#include "reader/u3MainFormR.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace framedPageFocusTest {

using tometest::WindowManager;

constexpr int kLeftWidth = 350;

std::string Mark(const TNXHoggetto* o)
{
    char m[16];
    std::snprintf(m, sizeof m, "<$%08X>", static_cast<unsigned>(o->GetId()));
    return m;
}

std::string FirstText(TNXHpage* page)
{
    TNXHbox* box = page ? page->TextBox() : nullptr;
    if (!box || box->Model().ParagraphCount() == 0)
        return "(no page)";
    return box->Model().Paragraph(box->Model().HeaderCount()).text;
}

// Two columns, `left` in 35 % of the width and `right` in the rest, as the
// frame map of the page `owner`, stored as the authoring program stores a
// split made by its bar: numbered frames, percent sizes.
void AddColumns(TNXHset& book, int32_t owner, int32_t left, int32_t right)
{
    TFrameRecord root, a, b;
    root.SetId(256);
    root.SetKind(0);
    root.SetHasChildren(true);
    root.SetName("Pag" + std::to_string(owner));
    a.SetId(257);
    a.SetParentId(256);
    a.SetKind(1);
    a.SetPercent(35);
    a.SetPixelSize(kLeftWidth);
    a.SetPageRef(left);
    a.SetName("Frame000101");
    b.SetId(258);
    b.SetParentId(256);
    b.SetKind(5);
    b.SetPercent(64);
    b.SetPixelSize(638);
    b.SetPageRef(right);
    b.SetName("Frame000102");
    std::string data;
    for (const TFrameRecord* r : {&root, &a, &b})
        data.append(reinterpret_cast<const char*>(r->Bytes().data()), TFrameRecord::kSize);
    TNXHoggetto* map = book.NewObject(TOggettiHel::mappaFrame);
    map->Rec().Set(RecFrameMap::FrameRecordSize, 58);
    map->SetMemoryData(std::make_unique<TMemoryStream>(data));
    book.FindObject(0, owner)->Rec().Set(RecPage::FrameMap, map->Index());
}

class FramedPageFocusTest : public readerwindow::ReaderWindowFixture {
protected:
    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        path = tometest::newScratchSubdir("framedfocus") + "/libro.nxh";
        // Page 3 is split: page 1 on the left and, as splitting leaves it,
        // page 3 itself on the right; it holds an independent frame sized in
        // percent showing page 4.
        readertest::TBookPlan plan;
        plan.pages = {"portada", "columna izquierda con su texto", "columna derecha", "dividida",
                      "dentro del marco flotante"};
        plan.extra = [](TNXHset& book, const std::vector<int>& pages) {
            TNXHoggetto* frame = book.NewObject(TOggettiHel::inputStat);
            TObjectRecord& r = frame->Rec();
            r.Set(RecFormField::Subtype, RecFormField::FloatingFrame);
            r.Set(RecFormField::Name, "flotante");
            r.Set(RecFloatingFrame::HolderPage, pages[3]);
            r.Set(RecFloatingFrame::Page, pages[4]);
            r.Set(RecFloatingFrame::SizeInPercent, uint8_t(1));
            r.Set(RecFloatingFrame::Width, int16_t(50));
            r.Set(RecFloatingFrame::Height, int16_t(50));
            r.Set(RecFloatingFrame::BorderColor, 0);
            book.FindObject(0, pages[3])
                ->SetMemoryData(std::make_unique<TMemoryStream>("<Z S0 >columna derecha<Z S0 >" + Mark(frame) +
                                                                "<Z S0 >fin" + std::string(1, '\0')));
            AddColumns(book, pages[3], pages[1], pages[3]);
        };
        pages = readertest::WriteBook(path, plan);
    }

    // What the view shows, as "left page (width) | right page (width) +
    // independent frame's page", the main page and the history's entry.
    std::string Shown(TMainForm& form)
    {
        TNXHFrame* root = form.Editor->RootFrame();
        if (!root)
            return "(no frame)";
        std::string all;
        const std::vector<TNXHFrame*> columns = root->SubFrames();
        if (columns.empty()) {
            all = "alone: " + FirstText(root->PageSurface());
        } else {
            for (TNXHFrame* column : columns) {
                TNXHpage* page = column->PageSurface();
                if (!all.empty())
                    all += " | ";
                all += FirstText(page);
                if (!page || !page->isVisible() || !column->isVisible())
                    all += " (hidden)";
                else if (page->width() > column->width())
                    all += " (" + std::to_string(page->width()) + " px in a column of " +
                           std::to_string(column->width()) + ")";
                for (TMyyFloating* f : column->findChildren<TMyyFloating*>()) {
                    TNXHFrame* inner = f->InnerView() ? f->InnerView()->RootFrame() : nullptr;
                    all += " + " + (inner ? FirstText(inner->PageSurface()) : std::string("(empty)"));
                    if (!f->isVisible())
                        all += " (hidden)";
                }
            }
        }
        const QString entry = form.HistoryCombo ? form.HistoryCombo->currentText() : QString();
        return all + "; page " + std::to_string(form.Editor->MainPageNumber()) + "; history ..." +
               entry.mid(entry.lastIndexOf('|')).toStdString();
    }
    std::string Split() const
    {
        return "columna izquierda con su texto | columna derecha + dentro del marco flotante; page " +
               std::to_string(pages[3]) + "; history ...|" + std::to_string(pages[3]);
    }
    // The left column's text box.
    TNXHbox* LeftBox(TMainForm& form)
    {
        TNXHFrame* root = form.Editor->RootFrame();
        if (!root || root->SubFrames().size() != 2 || !root->SubFrames()[0]->PageSurface())
            return nullptr;
        return root->SubFrames()[0]->PageSurface()->TextBox();
    }

    QString path;
    std::vector<int> pages;
};

TEST_F(FramedPageFocusTest, TheSplitPageKeepsItsColumnsWhenAColumnTakesTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(Start({path.toStdString(), "/PAGE=" + std::to_string(pages[3])}));
    pointerdrag::Settle();
    // From the start: the two columns, the history naming the split page.
    EXPECT_TRUE(tometest::waitUntil([&] { return Shown(*form) == Split(); }, 3000)) << Shown(*form);

    struct Case {
        const char* how;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"a click on the left column's text",
         [&] {
             TNXHbox* box = LeftBox(*form);
             ASSERT_NE(box, nullptr);
             const QPoint at = box->mapToGlobal(QPoint(20, 10));
             WindowManager::clickAt(at.x(), at.y());
         }},
        {"ctrl+Tab", [&] { WindowManager::pressKey("ctrl+Tab"); }},
        {"Tab", [&] { WindowManager::pressKey("Tab"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        form->HistoryCombo->setFocus();
        ASSERT_TRUE(tometest::waitUntil([&] { return form->HistoryCombo->hasFocus(); }, 3000));
        c.act();
        // Until the keyboard has left the history box, or long enough for it.
        tometest::waitUntil([&] { return !form->HistoryCombo->hasFocus(); }, 1000);
        pointerdrag::Settle();
        EXPECT_EQ(Shown(*form), Split());
    }

    // Tab goes from the columns on to the window's other controls: from
    // where the cases left the keyboard, then from the left column's text.
    const auto tabOut = [&] {
        QStringList seen;
        bool left = false;
        for (int n = 0; n < 12 && !left; ++n) {
            WindowManager::pressKey("Tab");
            pointerdrag::Settle();
            QWidget* focus = QApplication::focusWidget();
            seen << (focus ? focus->metaObject()->className() + QStringLiteral(":") + focus->objectName()
                           : QStringLiteral("(none)"));
            left = focus && !form->Editor->isAncestorOf(focus) && focus != form->Editor;
        }
        EXPECT_TRUE(left) << "Tab stays in the page view: " << seen.join(", ").toStdString();
        EXPECT_EQ(Shown(*form), Split());
    };
    {
        SCOPED_TRACE("Tab on from the cases");
        tabOut();
    }
    TNXHbox* box = LeftBox(*form);
    ASSERT_NE(box, nullptr);
    // Not where the pointer already is: a move onto its own place makes no
    // motion for the pointer's command to wait for.
    const QPoint at = box->mapToGlobal(QPoint(40, 12));
    WindowManager::clickAt(at.x(), at.y());
    ASSERT_TRUE(tometest::waitUntil(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == form->Editor || form->Editor->isAncestorOf(focus));
        },
        3000))
        << "a click on the left column's text leaves the keyboard at "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "(none)");
    {
        SCOPED_TRACE("Tab on from the left column's text");
        tabOut();
    }

    // A larger window: the columns keep their share of the view.
    form->resize(form->width() + 300, form->height() + 100);
    EXPECT_TRUE(tometest::waitUntil(
        [&] {
            TNXHFrame* root = form->Editor->RootFrame();
            return root && root->SubFrames().size() == 2
                   && std::abs(root->SubFrames()[0]->width() - root->width() * 35 / 100) <= 6;
        },
        3000));
    EXPECT_EQ(Shown(*form), Split());
}

} // namespace framedPageFocusTest
