// The frame-set dialog: the page's frame map replaced on OK in its three
// cases, template names kept inside the user's folder, and a frame set
// edited through the dialog's controls (names, borders, the page of each
// frame, a layout copied from another page, a template saved and loaded),
// then the book saved and reopened.
#include "DialogFixture.h"
#include "TestEnv.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "convert/u3ScegliApriHtml.h"
#include "dialogs/u3propCorn.h"
#include "dialogs/uFrameSetRules.h"
#include "foundation/KoSpin.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHframeTree.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "textengine/uNXHbox.h"
#include "textengine/uNXHparag.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace frameSetDialogTest {

using namespace dialogfixture;

namespace {

// A frame map of two rows showing two pages, not in the book.
std::unique_ptr<TNXHoggetto> TwoRowMap(TNXHset& book, int32_t top, int32_t bottom)
{
    // Builds the tree in memory, writes it to a stream and puts those bytes in a map object. The
    // result is not registered and no page refers to it: a caller that wants it in the book
    // releases it, calls Register() and sets the page's FrameMap field.
    TNonVisCornice root;
    root.Record().SetKind(0);
    TNonVisCornice& a = root.AddChild();
    a.Record().SetPageRef(top);
    a.Record().SetName("arriba");
    a.Record().SetPercent(30);
    TNonVisCornice& b = root.AddChild();
    b.Record().SetPageRef(bottom);
    b.Record().SetName("abajo");
    b.Record().SetKind(3);
    TMemoryStream records;
    EXPECT_TRUE(root.WriteFrameTree(records));
    auto map = std::make_unique<TNXHoggetto>();
    map->SetOwner(&book);
    map->SetType(TOggettiHel::mappaFrame);
    map->InitAsNew();
    map->Rec().Set(RecFrameMap::FrameRecordSize, TFrameRecord::kSize);
    map->SetMemoryData(std::make_unique<TMemoryStream>(records.Bytes()));
    return map;
}

// Walks the tree depth first, so the pages come in frame order: TwoRowMap(book, 4, 9) gives {4,
// 9}. Only frames without children count, a root that was never split gives its own page, and -1
// stands for a frame that refers to no page.
std::vector<int32_t> LeafPages(const TNonVisCornice& node)
{
    if (node.ChildCount() == 0)
        return {node.Record().PageRef()};
    std::vector<int32_t> all;
    for (size_t i = 0; i < node.ChildCount(); ++i)
        for (int32_t p : LeafPages(node.Child(i)))
            all.push_back(p);
    return all;
}

// Ends each paragraph with a bar, so one paragraph "indice" gives "indice|" and an additional
// empty one would be seen. A missing box gives a text of its own, so the comparison fails with a
// readable message instead of a crash.
std::string FrameSetBoxText(TNXHbox* box)
{
    if (!box)
        return "(no box)";
    std::string all;
    for (int i = 0; i < box->Model().ParagraphCount(); ++i)
        all += box->Model().Paragraph(i).text + "|";
    return all;
}

// Gives null for a null frame or an index past the end. The frame stays owned by its view, so the
// pointer must not be used once the frame is deleted or the layout is replaced.
TNXHFrame* FrameChild(TNXHFrame* frame, size_t i)
{
    return frame && i < frame->ChildFrames().size() ? frame->ChildFrames()[i].data() : nullptr;
}

} // namespace

// Runs the four combinations of old and new map, each on a fresh book. A null new map means that
// the page is to have no frames; the return value tells whether the book was changed.
TEST(FrameSetRules, ThePagesFrameMapIsReplacedDeletedOrMadeOnce)
{
    struct Case {
        const char* what;
        bool oldMap;
        bool newMap;
        bool changes;
    };
    for (const Case& c : {Case{"neither", false, false, false}, Case{"first map", false, true, true},
                          Case{"all splits removed", true, false, true}, Case{"map replaced", true, true, true}}) {
        SCOPED_TRACE(c.what);
        TNXHset book;
        book.NewBook();
        TNXHtesto* page = NewPage(book, "P", "<Z S0 >p");
        TNXHtesto* other = NewPage(book, "Q", "<Z S0 >q");
        // Another page's map sits at index 0, so a free index is not simply 0.
        TNXHoggetto* foreign = TwoRowMap(book, other->Index(), other->Index()).release();
        foreign->Register();
        other->Rec().Set(RecPage::FrameMap, foreign->Index());
        int32_t oldIndex = -1;
        if (c.oldMap) {
            // Released from its unique_ptr because a registered object belongs to the book;
            // keeping both owners would free it twice.
            TNXHoggetto* old = TwoRowMap(book, page->Index(), page->Index()).release();
            old->Register();
            oldIndex = old->Index();
            page->Rec().Set(RecPage::FrameMap, oldIndex);
        }
        // The two numbers differ so that the stamp shows what happened: a changed page takes 7
        // from the header, an untouched one keeps 2.
        book.Header().Set(BookHdr::SaveCounter, 7);
        page->SetChangeStamp(2);
        // The new map shows the pages (other, page) and the old one (page, page), so the leaf
        // check below tells which of them the book holds.
        auto map = c.newMap ? TwoRowMap(book, other->Index(), page->Index()) : nullptr;
        EXPECT_EQ(FrameSetRules::ReplacePageFrameMap(book, page->Index(), std::move(map)), c.changes);
        EXPECT_EQ(page->GetChangeStamp(), c.changes ? 7 : 2);
        TNXHoggetto* now = book.GetPageFrameMap(page->Index());
        if (!c.newMap) {
            EXPECT_EQ(now, nullptr);
            EXPECT_EQ(page->Rec().Get(RecPage::FrameMap), -1);
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(now->Registered());
            EXPECT_NE(now->Index(), foreign->Index());
            if (c.oldMap) {
                EXPECT_EQ(now->Index(), oldIndex) << "the new map takes the old one's index";
            }
            EXPECT_EQ(LeafPages(*ReadFrameMap(*now)), (std::vector<int32_t>{other->Index(), page->Index()}));
        }
        EXPECT_EQ(book.GetPageFrameMap(other->Index()), foreign) << "other pages keep their maps";
    }
}

TEST(FrameTemplateNames, SavedNamesStayInTheUsersFolder)
{
    const std::string user = platform::userDataFolder() + "FrameTemplates/";
    EXPECT_EQ(FrameTemplates::UserFolder(), user);
    struct Case {
        const char* chosen;
        std::string path;
    };
    // Only the part after the last slash or backslash is kept, and .frm is added unless the name
    // already ends so in either case: "../../etc/passwd" becomes passwd.frm in the user's folder,
    // while dos.FRM stays as it is. Where nothing usable is left, as with "", "a/.." or
    // "carpeta/", the path is empty.
    for (const Case& c : {Case{"dise\xC3\xB1o", user + "dise\xC3\xB1o.frm"}, Case{"/tmp/otro/dos.FRM", user + "dos.FRM"},
                          Case{"../../etc/passwd", user + "passwd.frm"}, Case{"..\\..\\win.frm", user + "win.frm"},
                          Case{"", ""}, Case{"a/..", ""}, Case{"carpeta/", ""}})
        EXPECT_EQ(FrameTemplates::UserTemplatePath(c.chosen), c.path) << c.chosen;
}

class FrameSetDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        // Templates are saved in the user's data folder: each test has its
        // own, so tests running side by side never share one (nor touch the
        // real one).
        userData.set("XDG_DATA_HOME", tometest::newScratchSubdir("xdg") + "/data");
        LinkDialogFixture::SetUp();
        // Without nested frames the main view would not show the page's split, which several tests
        // check after OK.
        editor.SetShowNested(true);
        editor.SetSaveOnExit(true);
        iCapa = capa->Index();
        iIndice = indice->Index();
        iMapa = mapa->Index();
        // Starts with no templates, so a test finds only those it saved itself.
        QDir(QString::fromStdString(FrameTemplates::UserFolder())).removeRecursively();
    }
    void TearDown() override
    {
        // The environment override is a member and still in force here, so the path is that of the
        // scratch folder.
        QDir(QString::fromStdString(FrameTemplates::UserFolder())).removeRecursively();
        LinkDialogFixture::TearDown();
    }

    tometest::ScopedEnv userData;
    // A page stored by the view is a new object: pages go by index.
    TNXHoggetto* Page(int32_t index) { return book.FindObject(0, index); }
    // Taken in SetUp and used instead of object pointers, which may be out of date once the view
    // has stored a page.
    int32_t iCapa = -1, iIndice = -1, iMapa = -1;

    // The page's frame map read back, or null.
    std::unique_ptr<TNonVisCornice> MapOf(TNXHset& b, int32_t page)
    {
        // Decodes the map anew at each call, so the result shows what the book holds now and not
        // what a dialog is editing. The book is a parameter so that a reopened one can be read
        // too.
        TNXHoggetto* map = b.GetPageFrameMap(page);
        return map ? ReadFrameMap(*map) : nullptr;
    }
};

// Follows the edits along their whole way: from the controls to the frame records, on OK to the
// page's map in the book, then to the file and into a second book.
TEST_F(FrameSetDialogTest, AFrameSetEditedThroughTheControlsIsStoredSavedAndReopened)
{
    TFpropCorn d(nullptr, &editor);
    d.show();
    TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
    ASSERT_NE(root, nullptr) << "an unsplit page leaves the single frame to split";
    EXPECT_FALSE(root->HasChildFrames());
    EXPECT_FALSE(d.PanelProp->isEnabled());

    root->SplitFrame(1, 120);
    ASSERT_EQ(root->ChildFrames().size(), 2u);
    TNXHFrame* left = FrameChild(root, 0);
    TNXHFrame* right = FrameChild(root, 1);

    d.SelectFrame(left);
    EXPECT_TRUE(d.PanelProp->isEnabled());
    EXPECT_TRUE(d.EnomeCor->isVisibleTo(&d));
    d.EnomeCor->selectAll();
    // Typed as keys, since setText() does not send the signal for edited text. Of the 26
    // characters typed the first 19 stay, so the name ends just before the "s".
    QTest::keyClicks(d.EnomeCor, "indice_de_contenidos_largo");
    EXPECT_EQ(left->Record().Name(), "indice_de_contenido") << "at most 19 characters";
    EXPECT_TRUE(d.CBborder->isChecked()) << "a new frame has a border";
    d.CBborder->click();
    d.CBscroll->click();
    d.RGnuova->Item(0)->click();
    d.NXHListViewPag->SelectObject(iCapa);
    // The selection above is made in code and no mouse click is sent, so the handler is called
    // directly.
    d.PageListClicked();
    EXPECT_EQ(left->Record().PageRef(), iCapa);
    EXPECT_EQ(d.RGnuova->ItemIndex(), 0);
    EXPECT_EQ(d.InsiemeCornici1->MainPageNumber(), iCapa) << "the frame's page is shown below";
    // Chooses pixels before the number is entered. EditPerc then holds a pixel size, so 150 is
    // valid and is read back from the file as PixelSize.
    d.RGdim->Item(1)->click();
    d.EditPerc->SetValue(150);
    d.WriteFrameProperties();

    // Going to the other frame and back shows that the values are kept in each frame's record: the
    // panel has to be filled again from the left one.
    d.SelectFrame(right);
    d.RGnuova->Item(1)->click();
    EXPECT_EQ(right->Record().PageRef(), iIndice) << "\"principal\" is the main window's page";
    d.SelectFrame(left);
    EXPECT_EQ(d.EnomeCor->text().toStdString(), left->Record().Name());
    EXPECT_FALSE(d.CBborder->isChecked());
    EXPECT_EQ(d.RGdim->ItemIndex(), 1);
    EXPECT_EQ(d.EditPerc->Value(), 150);

    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.MainPageNumber(), iIndice);
    ASSERT_NE(editor.RootFrame(), nullptr);
    EXPECT_EQ(editor.RootFrame()->ChildFrames().size(), 2u) << "the main view shows the frames";

    const std::string path = Folder("marcos") + "libro.nxh";
    ASSERT_TRUE(SaveBook(book, path, 2, false));
    // Loads into a separate book, so the checks below can only be met by what was written to the
    // file.
    TNXHset again;
    ASSERT_TRUE(LoadBook(again, path));
    auto tree = MapOf(again, iIndice);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->ChildCount(), 2u);
    const TFrameRecord& l = tree->Child(0).Record();
    EXPECT_EQ(l.Name(), "indice_de_contenido");
    EXPECT_EQ(l.FrameBorder(), 0);
    EXPECT_FALSE(l.Scrolling());
    EXPECT_EQ(l.PageRef(), iCapa);
    EXPECT_EQ(l.SizeUnit(), TFrameRecord::kPixels);
    EXPECT_EQ(l.PixelSize(), 150);
    EXPECT_EQ(tree->Child(1).Record().PageRef(), iIndice);
}

TEST_F(FrameSetDialogTest, AClickAnywhereInANewFrameSelectsItAndOkKeepsThePagesTextShown)
{
    const int steps = book.UndoList().UndoCount();
    TFpropCorn d(nullptr, &editor);
    d.show();
    // Lets the pending layout run so that the widgets have their real sizes; the same is needed
    // again after the split, before positions inside the new frames mean anything.
    QCoreApplication::processEvents();
    TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
    ASSERT_NE(root, nullptr);
    root->SplitFrame(1, 120);
    QCoreApplication::processEvents();
    ASSERT_EQ(root->ChildFrames().size(), 2u);
    // Returns to the first frame at the end, so a selection that only works once, or only moves
    // forward, would fail.
    for (size_t i : {0u, 1u, 0u}) {
        SCOPED_TRACE(i);
        TNXHFrame* frame = FrameChild(root, i);
        ASSERT_GT(frame->width(), 20);
        ASSERT_GT(frame->height(), 20);
        // Whatever lies under the mouse in the middle of the frame.
        const QPoint middle = frame->mapTo(d.InsiemeCorniciFrame, frame->rect().center());
        // childAt() gives the innermost visible child, the widget a real click would reach. It may
        // lie deep inside the frame, and the click must still select the frame around it.
        QWidget* under = d.InsiemeCorniciFrame->childAt(middle);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(d.InsiemeCorniciFrame, middle));
        EXPECT_EQ(d.Selected(), frame);
        EXPECT_TRUE(d.PanelProp->isEnabled());
    }
    EXPECT_EQ(d.RGnuova->ItemIndex(), 2) << "the new frame holds a new page";
    d.SelectFrame(FrameChild(root, 1));
    EXPECT_EQ(d.RGnuova->ItemIndex(), 1) << "the frame that kept its place shows the page";

    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    auto tree = MapOf(book, iIndice);
    ASSERT_NE(tree, nullptr);
    // The new frame on the left is stored as -1, having no page of the book yet, while the right
    // one keeps the page being edited.
    EXPECT_EQ(LeafPages(*tree), (std::vector<int32_t>{-1, iIndice}));
    ASSERT_NE(editor.RootFrame(), nullptr);
    ASSERT_EQ(editor.RootFrame()->ChildFrames().size(), 2u);
    TNXHFrame* kept = FrameChild(editor.RootFrame(), 1);
    ASSERT_NE(kept->GetPageObject(), nullptr);
    EXPECT_EQ(kept->GetPageObject()->Index(), iIndice);
    EXPECT_EQ(FrameSetBoxText(kept->findChild<TNXHbox*>()), "indice|") << "the page's own text is still shown";
    EXPECT_EQ(book.UndoList().UndoCount(), steps) << "the layout is not an undo step";
}

TEST_F(FrameSetDialogTest, CopiesFromAnotherPageWithAndWithoutItsPages)
{
    // Gives the page mapa a map of two frames: one shows the cover, the other mapa itself. That
    // second one tells the two ways of copying apart.
    TNXHoggetto* map = TwoRowMap(book, iCapa, iMapa).release();
    map->Register();
    Page(iMapa)->Rec().Set(RecPage::FrameMap, map->Index());
    ASSERT_NE(book.GetPageFrameMap(iMapa), nullptr);

    TFpropCorn d(nullptr, &editor);
    d.show();
    d.PageControl1->setCurrentWidget(d.TScopia);
    EXPECT_EQ(d.LabelNum->text(), QStringLiteral("(3)"));
    d.NXHListViewPa->SelectObject(iMapa);
    d.CopyPageClicked();
    EXPECT_EQ(d.Preview->MainPageNumber(), iMapa);

    // Takes the split without the pages, so both frames come out as -1 when the layout is read
    // back from the editor.
    d.BCopia1->click();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSavanzato);
    TMemoryStream layoutOnly;
    d.InsiemeCorniciFrame->SaveFrameTree(layoutOnly);
    auto plain = LoadFrameLayout(layoutOnly, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(LeafPages(*plain), (std::vector<int32_t>{-1, -1})) << "layout only";

    d.PageControl1->setCurrentWidget(d.TScopia);
    d.NXHListViewPa->SelectObject(iMapa);
    d.CopyPageClicked();
    // Copies the pages too: {iCapa, iMapa} becomes {iCapa, iIndice}, because the frame that showed
    // its own page must show the page being edited here.
    d.BcopiaAncheInt->click();
    d.BOk->click();
    ASSERT_EQ(d.result(), 1);
    auto tree = MapOf(book, iIndice);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(LeafPages(*tree), (std::vector<int32_t>{iCapa, iIndice}))
        << "the copied page's own frame now shows the main page, the others stay";
    EXPECT_EQ(tree->Child(0).Record().Name(), "arriba");
}

TEST_F(FrameSetDialogTest, RemovingEverySplitDeletesTheMapAndCancelChangesNothing)
{
    // The main view lets go of the page before its map is set by hand.
    editor.SetMainPageNumber(-1);
    TNXHoggetto* map = TwoRowMap(book, iCapa, iIndice).release();
    map->Register();
    Page(iIndice)->Rec().Set(RecPage::FrameMap, map->Index());
    // Set again only after the map is in place, so that the view builds its frames from it.
    editor.SetMainPageNumber(iIndice);
    ASSERT_TRUE(editor.RootFrame()->HasChildFrames()) << "the main view shows the page's frames";
    {
        TFpropCorn d(nullptr, &editor);
        d.show();
        TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
        ASSERT_EQ(root->ChildFrames().size(), 2u) << "the dialog edits a copy of the page's frames";
        // Deleting one of two frames leaves nothing split. The change is made in the dialog's
        // copy, so after Cancel the book still has both.
        root->DeleteFrame(FrameChild(root, 0));
        d.BAnnulla->click();
        EXPECT_EQ(d.result(), 2);
    }
    ASSERT_NE(MapOf(book, iIndice), nullptr);
    EXPECT_EQ(MapOf(book, iIndice)->ChildCount(), 2u);

    TFpropCorn d(nullptr, &editor);
    d.show();
    TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
    root->DeleteFrame(FrameChild(root, 0));
    // Asks for the root again instead of relying on the pointer taken before the deletion.
    EXPECT_FALSE(d.InsiemeCorniciFrame->RootFrame()->HasChildFrames());
    d.BOk->click();
    EXPECT_EQ(book.GetPageFrameMap(iIndice), nullptr);
    EXPECT_EQ(Page(iIndice)->Rec().Get(RecPage::FrameMap), -1);
}

TEST_F(FrameSetDialogTest, ATemplateSavedEqualsTheLayoutStreamAndLoadsOnAnotherPage)
{
    std::string saved;
    {
        TFpropCorn d(nullptr, &editor);
        d.show();
        // An unsplit layout saves an empty file.
        d.SaveTemplateAs("solo");
        const QString solo = QString::fromStdString(FrameTemplates::UserFolder() + "solo.frm");
        ASSERT_TRUE(QFileInfo::exists(solo));
        // Zero bytes are the valid form of a layout without splits, not a failed save.
        EXPECT_EQ(QFileInfo(solo).size(), 0);

        TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
        root->SplitFrame(0, 80);
        d.SelectFrame(FrameChild(root, 0));
        d.EnomeCor->setText(QStringLiteral("cabecera"));
        // Called by hand because setText() does not count as typing; it brings the name into the
        // frame's record before the template is saved.
        d.NameEdited();
        // The folder part is dropped and the extension added, so the file is "dos filas.frm" in
        // the user's folder.
        d.SaveTemplateAs("../fuera/dos filas");
        saved = FrameTemplates::UserFolder() + "dos filas.frm";
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));
        TMemoryStream stream;
        d.InsiemeCorniciFrame->SaveFrameTree(stream);
        QFile f(QString::fromStdString(saved));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), stream.Bytes()) << "the file is the frame layout stream, nothing more";
        d.BAnnulla->click();
    }
    // Saving a template is independent of OK: the file remains after Cancel, and the page still
    // has no map.
    EXPECT_EQ(book.GetPageFrameMap(iIndice), nullptr);

    editor.SetMainPageNumber(iMapa);
    TFpropCorn d(nullptr, &editor);
    d.setProperty("ActivePage", QStringLiteral("TSmodello"));
    d.show();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSmodello);
    // Compared as canonical paths, so a final slash or a link in the temporary path makes no
    // difference.
    EXPECT_EQ(QDir(QString::fromStdString(d.KoFileListViewMod->Directory())).canonicalPath(),
              QDir(QString::fromStdString(FrameTemplates::UserFolder())).canonicalPath());
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < d.KoFileListViewMod->topLevelItemCount(); ++i)
        if (d.KoFileListViewMod->topLevelItem(i)->text(0).startsWith(QStringLiteral("dos filas")))
            item = d.KoFileListViewMod->topLevelItem(i);
    ASSERT_NE(item, nullptr);
    d.KoFileListViewMod->setCurrentItem(item);
    item->setSelected(true);
    d.TemplateChosen();
    ASSERT_NE(d.InsiemeCorniciMod->RootFrame(), nullptr);
    EXPECT_EQ(d.InsiemeCorniciMod->RootFrame()->ChildFrames().size(), 2u) << "the template is previewed";
    d.SpeedButton4->click();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSavanzato);
    ASSERT_EQ(d.InsiemeCorniciFrame->RootFrame()->ChildFrames().size(), 2u) << "the template is in the frame editor";
    d.BOk->click();
    auto tree = MapOf(book, iMapa);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->ChildCount(), 2u);
    EXPECT_EQ(tree->Child(0).Record().Name(), "cabecera");
    EXPECT_EQ(LeafPages(*tree), (std::vector<int32_t>{-1, iMapa}))
        << "a template brings no pages; the last new frame shows the page's own text";
}

TEST_F(FrameSetDialogTest, ADamagedTemplateIsReportedAndChangesNothing)
{
    const std::string bad = FrameTemplates::UserFolder() + "roto.frm";
    // SetUp removed this folder and QFile does not create missing ones, so it has to be made
    // before the file is opened.
    platform::makeFolderPath(FrameTemplates::UserFolder());
    {
        QFile f(QString::fromStdString(bad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The head of a layout, then a record cut short.
        const char bytes[] = {0x34, 0x12, 0, 0, 58, 0, 0, 0, 1, 0, 0, 0, -1, -1};
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        f.write(bytes, sizeof bytes);
    }
    platform::MessageBoxAnswerer boxes;
    boxes.answerNext(platform::msgresult::Ok);
    TFpropCorn d(nullptr, &editor);
    d.show();
    TNXHFrame* root = d.InsiemeCorniciFrame->RootFrame();
    // Gives the editor a layout that could be lost: after the failed load both the root pointer
    // and its two frames must be the same.
    root->SplitFrame(0, 80);
    // True although the layout is damaged: the file was there and the user has been told. False,
    // as in the last check, is the answer for a file that does not exist.
    EXPECT_TRUE(FrameTemplates::Load(*d.InsiemeCorniciFrame, bad, true));
    EXPECT_EQ(d.InsiemeCorniciFrame->RootFrame(), root);
    EXPECT_EQ(root->ChildFrames().size(), 2u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The literal is in two pieces because the E of "Error" is a hex digit and would be taken into
    // the escape before it.
    EXPECT_EQ(boxes.shown()[0].text, "\xC2\xA1" "Error en el formato del archivo!");
    EXPECT_FALSE(FrameTemplates::Load(*d.InsiemeCorniciFrame, FrameTemplates::UserFolder() + "no.frm", true));
}

// What a label shows: with a field to focus, "&&" is one "&" and a lone
// "&" marks the key letter; without one, the text as it is.
QString ShownText(const QLabel& label)
{
    if (!label.buddy())
        return label.text();
    QString shown;
    const QString text = label.text();
    for (int i = 0; i < text.size(); ++i) {
        // Skips the marker and adds what follows: with a buddy "&Nombre" gives "Nombre" and
        // "drag&&drop" gives "drag&drop". An ampersand at the very end has nothing to mark and is
        // kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

TEST_F(FrameSetDialogTest, TheLabelsShowOneAmpersandWhereTheCaptionMeansOne)
{
    TFpropCorn d(nullptr, &editor);
    bool found = false;
    // Looks through the labels at every depth, so those on tabs not in front are checked as well.
    // A doubled ampersand on a label without a buddy would be shown as it is, and is caught here.
    for (const QLabel* label : d.findChildren<QLabel*>()) {
        const QString shown = ShownText(*label);
        EXPECT_FALSE(shown.contains(QStringLiteral("&&"))) << shown.toStdString();
        if (shown.contains(QStringLiteral("drag")))
            found = shown.contains(QStringLiteral("(o drag&drop los bordes"));
    }
    EXPECT_TRUE(found) << "no label tells of dragging the borders";
}

} // namespace frameSetDialogTest
