// Deleting album objects: the reference report of a small book, the byte
// summary of the unused ones, what OK deletes and keeps, and OK or Cancel
// while the walk still runs.
#include "DialogFixture.h"

#include "book/uNXHrecord.h"
#include "dialogs/u3cancella.h"
#include "foundation/u3Utils_text.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace deleteObjectsDialogTest {

using namespace dialogfixture;

namespace {

std::string DelMark(const TNXHoggetto* o) { return "<$" + IntToHexLower(static_cast<uint32_t>(o->GetId()), 8) + ">"; }

// Waits (processing the queued reports) until the dialog's walk has ended.
void DelSettle(TFCancella& d)
{
    for (int i = 0; i < 2000 && d.Searching(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QApplication::processEvents();
}

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n')); }

// A book file that can no longer be read.
class DelFailingStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { throw std::runtime_error("disco"); }
    int64_t Write(const void*, int64_t count) override { return count; }
    int64_t Seek(int64_t offset, TSeekOrigin) override { return offset; }
    int64_t Size() const override { return 100; }
    void SetSize(int64_t) override {}
};

} // namespace

// Two pages show "sol" through pictures; "luna" and "mar" are used nowhere.
class DeleteObjectsDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        sol = Image("sol", 1000);
        luna = Image("luna", 300);
        mar = Image("mar", 50);
        fotos = NewPage(book, "Fotos", "<Z S0 >" + DelMark(Picture(sol)) + "texto");
        mapa->SetMemoryData(std::make_unique<TMemoryStream>(Z("<Z S0 >" + DelMark(Picture(sol)) + "mapa")));
    }

    TNXHoggetto* Image(const std::string& name, size_t bytes)
    {
        TNXHoggetto* image = book.NewObject(TOggettiHel::immagine);
        image->SetName(name);
        image->SetMemoryData(std::make_unique<TMemoryStream>(std::string(bytes, 'x')));
        return image;
    }
    TNXHoggetto* Picture(TNXHoggetto* image)
    {
        TNXHoggetto* picture = book.NewObject(TOggettiHel::immagineNew);
        picture->Rec().Set(RecPicture::MainImage, image->Index());
        return picture;
    }
    std::unique_ptr<TFCancella> Shown(std::vector<TNXHoggetto*> objects, bool onlyUnused)
    {
        auto d = std::make_unique<TFCancella>(nullptr, &editor);
        d->OnlyUnused = onlyUnused;
        d->SetObjects(objects);
        d->show();
        return d;
    }

    TNXHoggetto *sol = nullptr, *luna = nullptr, *mar = nullptr;
    TNXHtesto* fotos = nullptr;
};

TEST_F(DeleteObjectsDialogTest, ReportNamesEveryUseAndTheUnusedOnes)
{
    auto d = Shown({sol, luna, mar}, false);
    DelSettle(*d);
    const QStringList lines = Lines(d->MemoList->toPlainText());
    const QStringList expected = {
        QString::fromUtf8("+ \"SOL\" está presente en/ está enlazado con/ está usado por:"),
        QStringLiteral("    - Mapa de capas   {en el texto}"),
        QStringLiteral("    - Fotos   {en el texto}"),
        QStringLiteral("- \"LUNA\" parece ser sin uso"),
        QStringLiteral("- \"MAR\" parece ser sin uso"),
        QStringLiteral("---2"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(d->UnusedIds(), (std::vector<int32_t>{luna->GetId(), mar->GetId()}));
    // Deleting all: the memo keeps the given objects, the label says so.
    EXPECT_EQ(Lines(d->MemoSel->toPlainText()), (QStringList{"sol", "luna", "mar"}));
    EXPECT_TRUE(d->Label2->isVisibleTo(d.get()));
    EXPECT_FALSE(d->Label3->isVisibleTo(d.get()));
    EXPECT_FALSE(d->ProgressBar1->isVisibleTo(d.get()));
}

TEST_F(DeleteObjectsDialogTest, OnlyUnusedListsTheUnusedWithTheirBytesAndDeletesOnlyThem)
{
    auto d = Shown({sol, luna, mar}, true);
    DelSettle(*d);
    EXPECT_EQ(d->PageControl1->tabText(1), QStringLiteral("Sin usar"));
    // 3 objects of 1000 + 300 + 50 bytes, 2 unused of 300 + 50.
    EXPECT_EQ(Lines(d->MemoSel->toPlainText()), (QStringList{"luna", "mar", "--", "3(1350) -2(350)"}));
    d->BOk->click();
    EXPECT_EQ(d->result(), 1);
    EXPECT_FALSE(sol->IsFree());
    EXPECT_TRUE(luna->IsFree());
    EXPECT_TRUE(mar->IsFree());
    EXPECT_EQ(fotos->RefersTo(sol->GetId()), 1);
    EXPECT_EQ(Lines(d->MemoSel->toPlainText()).mid(0, 2),
              (QStringList{"luna [X] Borrado [X] Borrado", "mar [X] Borrado [X] Borrado"}));
}

TEST_F(DeleteObjectsDialogTest, DeletingAllUnlinksTheUsedOneAndKeepsPageZero)
{
    auto d = Shown({capa, sol, luna}, false);
    DelSettle(*d);
    d->BOk->click();
    EXPECT_EQ(d->result(), 1);
    EXPECT_TRUE(sol->IsFree());
    EXPECT_TRUE(luna->IsFree());
    EXPECT_EQ(fotos->RefersTo(sol->GetId()), 0);
    EXPECT_EQ(mapa->RefersTo(sol->GetId()), 0);
    // The first page is neither unlinked nor deleted.
    EXPECT_FALSE(capa->IsFree());
    EXPECT_EQ(capa->GetId(), 0);
    EXPECT_TRUE(book.Modified());
}

TEST_F(DeleteObjectsDialogTest, DeletingThePageInTheEditorLeavesItOnPageZero)
{
    ASSERT_EQ(editor.MainPageNumber(), indice->Index());
    auto d = Shown({indice}, false);
    DelSettle(*d);
    d->BOk->click();
    EXPECT_TRUE(indice->IsFree());
    EXPECT_EQ(editor.MainPageNumber(), 0);
}

TEST_F(DeleteObjectsDialogTest, CancelDuringTheWalkDeletesNothing)
{
    auto d = Shown({sol, luna, mar}, false);
    d->BAnnulla->click();
    EXPECT_FALSE(d->Searching());
    EXPECT_EQ(d->result(), 2);
    for (TNXHoggetto* o : {sol, luna, mar})
        EXPECT_FALSE(o->IsFree());
    EXPECT_EQ(fotos->RefersTo(sol->GetId()), 1);
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
}

// OK while the walk runs stops it before the book changes: an object whose
// walk had not ended is never taken for unused, whatever the timing. Many
// pages that show nothing come before the one that shows the first image.
TEST_F(DeleteObjectsDialogTest, OkDuringTheWalkDeletesOnlyWhatAFinishedWalkFoundUnused)
{
    for (int i = 0; i < 3000; ++i)
        NewPage(book, "p" + std::to_string(i), "<Z S0 >nada");
    std::vector<TNXHoggetto*> images;
    for (int i = 0; i < 20; ++i)
        images.push_back(Image("img" + std::to_string(i), 10));
    NewPage(book, "final", "<Z S0 >" + DelMark(Picture(images.front())) + "fin");
    images.push_back(sol);
    for (int round = 0; round < 3; ++round) {
        auto d = Shown(images, true);
        d->BOk->click();
        EXPECT_FALSE(d->Searching());
        EXPECT_FALSE(images.front()->IsFree()) << "used by the last page";
        EXPECT_FALSE(sol->IsFree());
        EXPECT_EQ(fotos->RefersTo(sol->GetId()), 1);
    }
}

// A removal that fails deletes nothing and does not answer OK.
TEST_F(DeleteObjectsDialogTest, AFailedRemovalDeletesNothing)
{
    auto d = Shown({luna, mar}, false);
    DelSettle(*d);
    DelFailingStream gone;
    TNXHoggetto* unreadable = NewPage(book, "Rota", "<Z S0 >x");
    unreadable->SetDeferredData(&gone, 0, 10);
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    d->BOk->click();
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].icon, platform::MessageIcon::Error);
    EXPECT_NE(d->result(), 1);
    EXPECT_FALSE(luna->IsFree());
    EXPECT_FALSE(mar->IsFree());
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
    unreadable->SetMemoryData(std::make_unique<TMemoryStream>(Z("<Z S0 >x")));
}

} // namespace deleteObjectsDialogTest
