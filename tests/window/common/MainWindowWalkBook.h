#pragma once
// The book both programs' main windows are walked on by keys: the examples
// book with a split page holding a floating frame and a page of fields.
#include "BookPieces.h"
#include "TablePages.h"

#include "apps/tomescribe/ExamplesBook.h"
#include "book/uNXHfile.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHrecord.h"
#include "book/uNXHset.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHframeTree.h"
#include "pageview/uNXHpag.h"
#include "platform/ProgramKind.h"
#include "textengine/uNXHbox.h"

#include <QString>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace walkbook {

// The examples book, whose chapter tree may be shown, with the page
// "marcos" split as the authoring program splits one: its editor's page
// view splits the page into two columns (the command that a drag of the
// frame's left bar runs), the author types into the new left frame's page,
// and leaving the page stores that page and the page's frame map. The right
// frame keeps "marcos", which holds a floating frame that shows the book's
// third page; and the page "notas", with a form of a field of several
// lines and a field of one line. Returns the indexes of "marcos" and
// "notas".
// The shape of the split page: two columns as split; the left column set
// to 300 pixels in its properties; the left column split again into rows,
// the author typing into both.
enum class TSplitShape { Columns, PixelColumn, NestedRows };
struct TWalkBook {
    int32_t split = -1;
    int32_t notes = -1;
};
// `adjust`, when given, changes the book last, before it is saved.
inline TWalkBook WriteWalkBook(const QString& path, TSplitShape shape = TSplitShape::Columns,
                               const std::function<void(TNXHset&)>& adjust = {})
{
    TNXHset book;
    BuildExamplesBook(book);
    book.Header().Set(BookHdr::ShowChapterTree, uint8_t(1));
    TNXHoggetto* floating = tometest::AddFloatingFrame(book, "flotante", 240, 80);
    TNXHoggetto* split =
        tometest::AddTitledPage(book, "marcos", "<Z S0 >marcos " + tometest::ObjectMark(*floating) + " fin");
    floating->Rec().Set(RecFloatingFrame::HolderPage, split->Index());
    floating->Rec().Set(RecFloatingFrame::Page, int32_t(2));
    const int32_t index = split->Index();
    TNXHoggetto* start = book.NewObject(TOggettiHel::inizioForm);
    start->Rec().Set(RecFormStart::Subtype, 2);
    auto field = [&](uint8_t subtype, const std::string& name) {
        TNXHoggetto* f = book.NewObject(TOggettiHel::inputStat);
        f->SetSubtype(subtype);
        f->Rec().Set(RecFormField::Name, name);
        f->Rec().Set(RecFormField::Width, 20);
        f->Rec().Set(RecFormField::Rows, 4);
        f->Rec().Set(RecFormField::Columns, 30);
        return f;
    };
    TNXHoggetto* memo = field(4, "comentario");
    TNXHoggetto* line = field(1, "firma");
    TNXHoggetto* notes = tometest::AddTitledPage(
        book, "notas",
        "<Z S0 >notas " + tometest::ObjectMark(*start) + tometest::ObjectMark(*memo) + " "
            + tometest::ObjectMark(*line) + " fin");
    const int32_t notesIndex = notes->Index();
    // The page is split by the authoring program's editor, whichever
    // program the test drives.
    const platform::ProgramKind kind = platform::programKind();
    platform::setProgramKind(platform::ProgramKind::Authoring);
    {
        TInsiemeCornici editor;
        editor.resize(900, 600);
        editor.SetLinkedNXHset(&book);
        editor.SetSaveOnExit(true);
        editor.SetReadOnly(false);
        editor.show();
        editor.SetMainPageNumber(index);
        TNXHFrame* root = editor.RootFrame();
        EXPECT_TRUE(root);
        if (root) {
            root->SplitFrame(1, 360);
            EXPECT_EQ(root->ChildFrames().size(), 2u);
            TNXHFrame* left = root->ChildFrames().empty() ? nullptr : root->ChildFrames().front().data();
            TNXHbox* box = left && left->PageSurface() ? left->PageSurface()->TextBox() : nullptr;
            EXPECT_TRUE(box);
            if (box) {
                box->setFocus();
                QTest::keyClicks(box, QStringLiteral("lado izquierdo"));
            }
            if (left && shape == TSplitShape::PixelColumn) {
                left->Record().SetSizeUnit(TFrameRecord::kPixels);
                left->SetFrameSize(300);
            }
            if (left && shape == TSplitShape::NestedRows) {
                left->SplitFrame(0, 120);
                EXPECT_EQ(left->ChildFrames().size(), 2u);
                TNXHFrame* top = left->ChildFrames().empty() ? nullptr : left->ChildFrames().front().data();
                TNXHbox* topBox = top && top->PageSurface() ? top->PageSurface()->TextBox() : nullptr;
                EXPECT_TRUE(topBox);
                if (topBox) {
                    topBox->setFocus();
                    QTest::keyClicks(topBox, QStringLiteral("arriba"));
                }
            }
        }
        editor.SetMainPageNumber(-1);
    }
    platform::setProgramKind(kind);
    EXPECT_GE(book.FindObject(0, index)->Rec().Get(RecPage::FrameMap), 0) << "the editor stored no frame map";
    if (adjust)
        adjust(book);
    EXPECT_TRUE(SaveBook(book, path.toStdString(), 2, false));
    return {index, notesIndex};
}

} // namespace walkbook
