// The album offscreen: the buttons of each tab, deleting with nothing
// selected, replacing and adding an image through the insert-picture
// dialog, editing a page, and renaming the page shown in the editor.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3album.h"
#include "dialogs/uAlbumListView.h"
#include "dialogs/uDialogHost.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"
#include "tools/uProcDoneThread.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>

namespace albumDialogTest {

using namespace dialogfixture;

namespace {

// The insert-picture dialog as the tests answer it.
class AlbumFakePictures : public QDialog {
public:
    // Takes the function that supplies the chosen object; it runs at each exec(), so a fresh
    // object can be made every time.
    AlbumFakePictures(std::function<void*()> answer, QWidget* parent) : QDialog(parent), m_answer(std::move(answer)) {}
    // Answers at once without an event loop. Mode must be set before this call, and the object is
    // found in ChosenObject afterwards, as a bare pointer that the answer functions below have
    // released from its owner.
    int exec() override
    {
        asked.push_back(property("Mode").toInt());
        setProperty("ChosenObject", QVariant::fromValue(m_answer()));
        return Accepted;
    }
    // Shared by all instances, because the factory makes the dialog and the tests never hold it.
    // AnswerPictures() empties it.
    static inline std::vector<int> asked;

private:
    std::function<void*()> m_answer;
};

// Notes what the album asks of its host and deletes nothing, so objects passed to the delete
// dialog are still in the book when a test checks them.
class AlbumRecordingHost : public TDialogHost {
public:
    void ShowDeleteObjectsDialog(const std::vector<TNXHoggetto*>& objects, bool onlyUnused) override
    {
        calls.push_back({objects, onlyUnused});
    }
    void CloseLinkExplorer() override { ++explorerCloses; }
    std::vector<std::pair<std::vector<TNXHoggetto*>, bool>> calls;
    int explorerCloses = 0;
};

// The test editor: notes the file it got, then by ALBUM_EDIT_MODE rewrites
// it, leaves it as it is, or rewrites it once ALBUM_EDIT_GO exists.
const char* kAlbumEditor = R"(#!/bin/sh
for a; do file=$a; done
printf '%s\n' "$file" > "$ALBUM_EDIT_LOG"
case "$ALBUM_EDIT_MODE" in
  rewrite) printf 'cambiado\n' > "$file" ;;
  wait) while [ ! -e "$ALBUM_EDIT_GO" ]; do sleep 0.05; done; printf 'tarde\n' > "$file" ;;
  *) ;;
esac
)";

// Sends a drag of `data` over `target` and drops it there; whether the
// drop was taken.
bool AlbumDrop(QWidget* target, const QMimeData* data)
{
    const QPoint at = target->rect().center();
    // sendEvent() delivers at once, so the answer can be read straight after it and the event may
    // live on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt sends no drop to a widget that refused the drag, so neither does this helper.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

std::string AlbumGif(const std::string& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    std::string written;
    SaveGraphicAs(image, nullptr, true, written, 80, path, 0, false);
    return written;
}

} // namespace

class AlbumDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        LinkDialogFixture::SetUp();
        folder = Folder("album");
        image = book.AddImageFile(AlbumGif(folder + "rojo.gif", {20, 10}));
        ASSERT_TRUE(image);
        // The host is a member registered by address, so TearDown() has to remove it before the
        // fixture goes.
        SetDialogHost(&host);
    }
    void TearDown() override
    {
        SetDialogHost(nullptr);
        DialogFactories::Unregister("TFimmagini");
        LinkDialogFixture::TearDown();
    }
    // Puts the fake dialog behind the name the album asks for. A second call in the same test
    // changes the answer and forgets the modes noted so far.
    void AnswerPictures(std::function<void*()> answer)
    {
        AlbumFakePictures::asked.clear();
        DialogFactories::Register("TFimmagini", [answer](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
            return std::make_unique<AlbumFakePictures>(answer, parent);
        });
    }
    std::string folder;
    TNXHoggetto* image = nullptr;
    AlbumRecordingHost host;
};

TEST_F(AlbumDialogTest, EachTabShowsItsButtons)
{
    TFalbum d(nullptr, &editor);
    ASSERT_EQ(d.TabControl1->count(), 6);
    // One row gives the tab, the object type it lists and which buttons show: {3, 0, true, false,
    // true, false} is the page tab with Add and Edit but neither Replace nor Delete unused.
    const struct {
        int tab, type;
        bool add, replace, edit, unused;
    } tabs[] = {
        {0, 5, true, true, true, true},     {1, 3, true, true, true, false},  {2, 12, false, false, false, false},
        {3, 0, true, false, true, false},   {4, 1, true, false, false, false}, {5, 16, false, false, false, false},
    };
    for (const auto& t : tabs) {
        d.setProperty("TabControl1", t.tab);
        EXPECT_EQ(d.NXHListViewImg->Objects(), t.type) << t.tab;
        // isVisibleTo() asks whether the button would show if the dialog did, which works here
        // without showing it.
        EXPECT_EQ(d.BAdd->isVisibleTo(&d), t.add) << t.tab;
        EXPECT_EQ(d.BReplace->isVisibleTo(&d), t.replace) << t.tab;
        EXPECT_EQ(d.Bedita->isVisibleTo(&d), t.edit) << t.tab;
        EXPECT_EQ(d.BDelUnused->isVisibleTo(&d), t.unused) << t.tab;
        EXPECT_TRUE(d.BCanc->isVisibleTo(&d)) << t.tab;
        EXPECT_EQ(d.NXHframeSet1->isVisibleTo(&d), t.tab == 3) << t.tab;
    }
    d.setProperty("TabControl1", 3);
    EXPECT_EQ(d.NXHListViewImg->topLevelItemCount(), 3);
}

TEST_F(AlbumDialogTest, DeletingWithNothingSelectedAsksToSelectAll)
{
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 3);
    d.NXHListViewImg->clearSelection();
    {
        // Each answerer lives in its own block, so the second click starts with no answer or
        // message left from the first.
        platform::MessageBoxAnswerer answers;
        answers.answerNext(platform::msgresult::No);
        d.BCanc->click();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, "¿Seleccionar todo?");
    }
    EXPECT_TRUE(host.calls.empty());
    {
        platform::MessageBoxAnswerer answers;
        answers.answerNext(platform::msgresult::Yes);
        d.BCanc->click();
    }
    // The page tab lists three pages, so two remain without the first.
    ASSERT_EQ(host.calls.size(), 1u);
    // Every page but the first (id 0), for deleting all of them.
    EXPECT_EQ(host.calls[0].first.size(), 2u);
    for (TNXHoggetto* page : host.calls[0].first)
        EXPECT_NE(page->GetId(), 0);
    EXPECT_FALSE(host.calls[0].second);

    d.setProperty("TabControl1", 0);
    d.NXHListViewImg->SelectObject(image->GetId());
    d.BDelUnused->click();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].first, std::vector<TNXHoggetto*>{image});
    // Both delete buttons reach the same dialog; this flag tells them apart.
    EXPECT_TRUE(host.calls[1].second);
}

TEST_F(AlbumDialogTest, ReplacingAnImageChangesItsContentAndAddingRegistersTheChosenOne)
{
    const std::string big = AlbumGif(folder + "grande.gif", {64, 32});
    // release() gives the new object up to whoever reads the dialog's answer, since a void pointer
    // cannot carry ownership.
    AnswerPictures([this, big]() -> void* { return book.CreateImageObject(big, false, 64, 32).made.release(); });
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 0);
    d.NXHListViewImg->clearSelection();
    {
        platform::MessageBoxAnswerer answers;
        answers.answerNext(platform::msgresult::Ok);
        d.BReplace->click();
        ASSERT_EQ(answers.shown().size(), 1u);
        EXPECT_EQ(answers.shown()[0].text, "Seleccionar objeto a remplazar");
    }
    d.NXHListViewImg->SelectObject(image->GetId());
    d.BReplace->click();
    // One entry shows two things: the click with no selection opened no dialog, and Replace passes
    // mode 2.
    EXPECT_EQ(AlbumFakePictures::asked, std::vector<int>{2});
    // The same object now has the new width, so the pointer held here stays good; the count of one
    // below shows that the chosen image was not added beside it.
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 64);
    EXPECT_EQ(book.LiveObjectCount(5), 1);
    EXPECT_TRUE(book.Modified());

    const std::string other = AlbumGif(folder + "otra.gif", {5, 5});
    AnswerPictures([this, other]() -> void* { return book.CreateImageObject(other, false, 5, 5).made.release(); });
    d.BAdd->click();
    EXPECT_EQ(book.LiveObjectCount(5), 2);
    // The new image is selected after it is added and, unlike a replacement, becomes an object of
    // its own in the book.
    TNXHoggetto* added = d.NXHListViewImg->SelectedObject();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->Registered());
    EXPECT_NE(added, image);
}

TEST_F(AlbumDialogTest, EditingAPageShowsItInTheEditorAndCloses)
{
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 3);
    d.NXHListViewImg->SelectObject(mapa->GetId());
    d.Bedita->click();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(editor.MainPageNumber(), mapa->Index());
}

TEST_F(AlbumDialogTest, RenamingThePageInTheEditorHidesItDuringTheEdit)
{
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 3);
    d.NXHListViewImg->SelectObject(indice->GetId());
    // The handlers are called directly in place of a rename in the list. Start takes the page out
    // of the editor, giving -1, and Stop must follow to bring it back.
    d.NXHListViewImg->OnEditStart(d.NXHListViewImg);
    EXPECT_EQ(editor.MainPageNumber(), -1);
    d.NXHListViewImg->OnEditStop(d.NXHListViewImg);
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
    // Another page's caption leaves the editor alone.
    d.NXHListViewImg->SelectObject(mapa->GetId());
    d.NXHListViewImg->OnEditStart(d.NXHListViewImg);
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
    d.NXHListViewImg->OnEditStop(d.NXHListViewImg);
}

TEST_F(AlbumDialogTest, TheInitialObjectIsSelectedOnceShown)
{
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 3);
    d.setProperty("InitialObject", QVariant::fromValue(static_cast<void*>(mapa)));
    d.SelectInitialObject();
    EXPECT_EQ(d.NXHListViewImg->SelectedObject(), mapa);
}

TEST_F(AlbumDialogTest, ShowingClosesTheLinkExplorer)
{
    TFalbum d(nullptr, &editor);
    EXPECT_EQ(host.explorerCloses, 0);
    d.show();
    EXPECT_EQ(host.explorerCloses, 1);
    d.BAnnulla->click();
}

TEST_F(AlbumDialogTest, ItemsDraggedOntoDeleteReachTheDeleteDialog)
{
    TFalbum d(nullptr, &editor);
    d.setProperty("TabControl1", 3);
    d.NXHListViewImg->clearSelection();
    for (int i = 0; i < d.NXHListViewImg->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d.NXHListViewImg->topLevelItem(i);
        const TNXHoggetto* object = d.NXHListViewImg->ItemObject(item);
        item->setSelected(object == indice || object == mapa);
    }
    auto* list = dynamic_cast<TAlbumListView*>(d.NXHListViewImg);
    ASSERT_TRUE(list);
    std::unique_ptr<QMimeData> dragged(list->DragData());
    EXPECT_TRUE(AlbumDrop(d.BCanc, dragged.get()));
    ASSERT_EQ(host.calls.size(), 1u);
    // Sorted on both sides, because the order in which the list yields its selection is not part
    // of the test.
    std::vector<TNXHoggetto*> got = host.calls[0].first;
    std::sort(got.begin(), got.end());
    std::vector<TNXHoggetto*> want{indice, mapa};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_FALSE(host.calls[0].second);

    // Text from elsewhere, or the items of another album, are not taken.
    QMimeData text;
    text.setText(QStringLiteral("Capa"));
    EXPECT_FALSE(AlbumDrop(d.BCanc, &text));
    TFalbum other(nullptr, &editor);
    other.setProperty("TabControl1", 3);
    other.NXHListViewImg->SelectObject(mapa->GetId());
    // The same page, but from another album's list: the source of the drag decides, not the
    // object.
    std::unique_ptr<QMimeData> foreign(dynamic_cast<TAlbumListView*>(other.NXHListViewImg)->DragData());
    EXPECT_FALSE(AlbumDrop(d.BCanc, foreign.get()));
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(AlbumDialogTest, TheListKeepsTheWidthTheUserGaveIt)
{
    // Removes widths saved earlier, which could otherwise set the splitter.
    DeleteSettingsSection("forms\\");
    int kept = 0;
    {
        TFalbum d(nullptr, &editor);
        d.resize(800, 500);
        d.show();
        // Lets the layout run, so that the splitter has its real width before the sizes are
        // computed from it.
        QApplication::processEvents();
        // The second pane gets what is left: with a width of 700 and a handle of 5 that is 385.
        d.Splitter1->setSizes({310, d.Splitter1->width() - 310 - d.Splitter1->handleWidth()});
        // Read back rather than taken as 310, since the splitter may adjust sizes to the panes'
        // limits.
        kept = d.Splitter1->sizes().value(0);
        ASSERT_GT(kept, 0);
        d.BAnnulla->click();
    }
    EXPECT_EQ(ReadSetting("forms\\TFalbum", "ListWidth"), std::to_string(kept));
    TFalbum again(nullptr, &editor);
    // A different window width shows that the list width is kept in pixels and not as a share.
    again.resize(900, 500);
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.Splitter1->sizes().value(0), kept);
    again.BAnnulla->click();
}

// An embedded file edited outside with the test editor set for ".txt".
class AlbumFileEditTest : public AlbumDialogTest {
protected:
    void SetUp() override
    {
        AlbumDialogTest::SetUp();
        editorScript = folder + "editor.sh";
        tometest::writeFile(QString::fromStdString(editorScript), kAlbumEditor);
        // The script is started as a program, so it needs the right to execute.
        QFile::setPermissions(QString::fromStdString(editorScript),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        go = folder + "go";
        // The script finds these through the environment it inherits: it logs the file name to the
        // first and in wait mode looks for the second.
        env.set("ALBUM_EDIT_LOG", QString::fromStdString(folder + "file.log"));
        env.set("ALBUM_EDIT_GO", QString::fromStdString(go));
        WriteSetting("ext\\.txt", "comp", "3");
        WriteSetting("ext\\.txt", "appPath", editorScript);
        tometest::writeFile(QString::fromStdString(folder + "nota.txt"), "original\n");
        file = book.AddEmbeddedFile(folder + "nota.txt");
        ASSERT_TRUE(file && file->Registered());
        // Clears what adding the file may have set, so that Modified() shows the effect of the
        // edit alone.
        book.SetModified(false);
    }
    void TearDown() override
    {
        WriteSetting("ext\\.txt", "comp", "2");
        AlbumDialogTest::TearDown();
    }
    // Must come before StartEdit(), as the script reads the mode from the environment it is
    // started with.
    void Mode(const char* mode) { env.set("ALBUM_EDIT_MODE", QString::fromLatin1(mode)); }
    // Goes through a file in the test folder. The bracketed text on failure makes the comparison
    // fail with a readable message.
    std::string Content(TNXHoggetto* object)
    {
        const std::string out = folder + "content.out";
        if (!object->SaveDataToFile(out))
            return "<unreadable>";
        return tometest::readFile(QString::fromStdString(out)).toStdString();
    }
    std::string EditedName() { return tometest::readFile(QString::fromStdString(folder + "file.log")).trimmed().toStdString(); }
    // Tab 1 lists embedded files, so it must be set before the file can be selected. A failed
    // ASSERT leaves just this helper, not the calling test.
    void StartEdit(TFalbum& d)
    {
        d.show();
        d.setProperty("TabControl1", 1);
        d.NXHListViewImg->SelectObject(file->GetId());
        ASSERT_TRUE(d.Bedita->isEnabled());
        d.Bedita->click();
    }
    // Saves the book and reads it into a second one, so the result shows what was stored and not
    // what is in memory. The content is taken while that second book still exists.
    std::string Reloaded()
    {
        const std::string path = folder + "album-editado.nxh";
        EXPECT_TRUE(SaveBook(book, path, 2, false));
        TNXHset again;
        EXPECT_TRUE(LoadBook(again, path));
        // Saving renumbers the objects: the book's only embedded file.
        TNXHoggetto* back = nullptr;
        for (int i = 0; i < again.ObjectCount(3); ++i)
            if (TNXHoggetto* o = again.FindObject(3, i); o && !o->IsFree())
                back = o;
        if (!back)
            return "<missing>";
        return Content(back);
    }
    tometest::ScopedEnv env;
    std::string editorScript, go;
    TNXHoggetto* file = nullptr;
};

TEST_F(AlbumFileEditTest, AChangedFileIsTakenBackWhenTheEditorEndsAndStaysAfterReload)
{
    Mode("rewrite");
    TFalbum d(nullptr, &editor);
    StartEdit(d);
    // The script ends by itself; the album becomes idle once it has dealt with the result.
    ASSERT_TRUE(WaitUntil([&] { return d.Idle(); }));
    // The editor had a copy in the book's own temporary folder.
    EXPECT_EQ(EditedName().rfind(book.GetTempFolder(), 0), 0u) << EditedName();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(EditedName()))) << "the copy goes once taken";
    EXPECT_EQ(Content(file), "cambiado\n");
    EXPECT_TRUE(book.Modified());
    EXPECT_TRUE(d.TabControl1->isEnabled());
    EXPECT_TRUE(d.BOk->isEnabled());
    EXPECT_TRUE(d.LabelE->text().isEmpty());
    EXPECT_EQ(editor.MainPageNumber(), indice->Index());
    d.BOk->click();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(Reloaded(), "cambiado\n");
}

TEST_F(AlbumFileEditTest, AnUnchangedFileLeavesTheBookAlone)
{
    Mode("none");
    TFalbum d(nullptr, &editor);
    StartEdit(d);
    ASSERT_TRUE(WaitUntil([&] { return d.Idle(); }));
    EXPECT_EQ(Content(file), "original\n");
    // The end of the editor does not mark the book by itself: the file has to have changed.
    EXPECT_FALSE(book.Modified());
    EXPECT_EQ(Reloaded(), "original\n");
}

TEST_F(AlbumFileEditTest, ApplyTakesTheEditAtOnceAndTheEditorsEndTakesItAgain)
{
    Mode("wait");
    TFalbum d(nullptr, &editor);
    StartEdit(d);
    // The script waits for the go file, so it cannot end before the test creates that file.
    ASSERT_FALSE(d.Idle());
    EXPECT_EQ(d.LabelE->text(), QString::fromUtf8("Se está editando una imágen..."));
    EXPECT_FALSE(d.TabControl1->isEnabled());
    for (QPushButton* b : {d.BOk, d.Bedita, d.BReplace, d.BAdd, d.BCanc})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    ASSERT_TRUE(d.Bapplica->isEnabled());
    // The Delete key deletes nothing meanwhile.
    bool accept = true;
    d.NXHListViewImg->OnDel(d.NXHListViewImg, d.NXHListViewImg->currentItem(), accept);
    EXPECT_TRUE(host.calls.empty());
    // Nothing written yet: "Aplicar" takes nothing, and OK may close again.
    d.Bapplica->click();
    EXPECT_TRUE(d.Idle());
    EXPECT_EQ(Content(file), "original\n");
    EXPECT_FALSE(book.Modified());
    EXPECT_TRUE(d.BOk->isEnabled());
    // The editor writes and ends: its end takes the file.
    tometest::writeFile(QString::fromStdString(go), "");
    // The album has been idle since Apply, so the wait is for the content itself.
    ASSERT_TRUE(WaitUntil([&] { return Content(file) == "tarde\n"; }));
    EXPECT_TRUE(book.Modified());
    EXPECT_EQ(Reloaded(), "tarde\n");
}

TEST_F(AlbumFileEditTest, CloseLeavesTheEditorRunningAndTheBookUnchanged)
{
    Mode("wait");
    // Counted beforehand, so that processes still watched from elsewhere do not matter.
    const int before = TProcDoneThread::Waiting();
    {
        TFalbum d(nullptr, &editor);
        StartEdit(d);
        ASSERT_FALSE(d.Idle());
        d.BAnnulla->click();
        EXPECT_EQ(d.result(), 2);
        EXPECT_TRUE(d.Idle());
    }
    // The watch on the process outlives the dialog, which is already destroyed here.
    EXPECT_EQ(TProcDoneThread::Waiting(), before + 1) << "the editor goes on";
    tometest::writeFile(QString::fromStdString(go), "");
    // The content is checked after the process has ended, when its late write would have had its
    // chance to reach the book.
    ASSERT_TRUE(WaitUntil([&] { return TProcDoneThread::Waiting() == before; }));
    EXPECT_EQ(Content(file), "original\n");
    EXPECT_FALSE(book.Modified());
}

TEST_F(AlbumFileEditTest, WithoutAnEditorTheUserIsToldAndNothingChanges)
{
    WriteSetting("ext\\.txt", "appPath", "");
    TFalbum d(nullptr, &editor);
    // Set up before the edit starts, because the message appears during the click.
    platform::MessageBoxAnswerer answers;
    answers.answerNext(platform::msgresult::Ok);
    StartEdit(d);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "Talvez tenga que definir el editor de texto en Windows, \xC3\xB3 en "
                                       "Tomescribe usando \"Tools >Program options...\"");
    // The failed start leaves no edit pending, so the tabs are free and Apply stays off.
    EXPECT_TRUE(d.Idle());
    EXPECT_TRUE(d.TabControl1->isEnabled());
    EXPECT_FALSE(d.Bapplica->isEnabled());
    EXPECT_EQ(Content(file), "original\n");
    EXPECT_FALSE(book.Modified());
}

} // namespace albumDialogTest
