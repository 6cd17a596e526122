// The album offscreen: the buttons of each tab, deleting with nothing
// selected, replacing and adding an image through the insert-picture
// dialog, editing a page, and renaming the page shown in the editor.
#include "DialogFixture.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3album.h"
#include "dialogs/uDialogHost.h"
#include "foundation/uAImage.h"
#include "foundation/uDialogFactories.h"
#include "platform/MessageBox.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QVariant>

#include <functional>

namespace albumDialogTest {

using namespace dialogfixture;

namespace {

// The insert-picture dialog as the tests answer it.
class AlbumFakePictures : public QDialog {
public:
    AlbumFakePictures(std::function<void*()> answer, QWidget* parent) : QDialog(parent), m_answer(std::move(answer)) {}
    int exec() override
    {
        asked.push_back(property("Mode").toInt());
        setProperty("ChosenObject", QVariant::fromValue(m_answer()));
        return Accepted;
    }
    static inline std::vector<int> asked;

private:
    std::function<void*()> m_answer;
};

class AlbumRecordingHost : public TDialogHost {
public:
    void ShowDeleteObjectsDialog(const std::vector<TNXHoggetto*>& objects, bool onlyUnused) override
    {
        calls.push_back({objects, onlyUnused});
    }
    std::vector<std::pair<std::vector<TNXHoggetto*>, bool>> calls;
};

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
        SetDialogHost(&host);
    }
    void TearDown() override
    {
        SetDialogHost(nullptr);
        DialogFactories::Unregister("TFimmagini");
        LinkDialogFixture::TearDown();
    }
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
    EXPECT_TRUE(host.calls[1].second);
}

TEST_F(AlbumDialogTest, ReplacingAnImageChangesItsContentAndAddingRegistersTheChosenOne)
{
    const std::string big = AlbumGif(folder + "grande.gif", {64, 32});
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
    EXPECT_EQ(AlbumFakePictures::asked, std::vector<int>{2});
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 64);
    EXPECT_EQ(book.LiveObjectCount(5), 1);
    EXPECT_TRUE(book.Modified());

    const std::string other = AlbumGif(folder + "otra.gif", {5, 5});
    AnswerPictures([this, other]() -> void* { return book.CreateImageObject(other, false, 5, 5).made.release(); });
    d.BAdd->click();
    EXPECT_EQ(book.LiveObjectCount(5), 2);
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

} // namespace albumDialogTest
