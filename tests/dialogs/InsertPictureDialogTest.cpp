// The insert-picture dialog offscreen: which page opens, pictures from disk
// taken as they are or converted first, several files at once, the search
// box, and images from another book.
#include "DialogFixture.h"
#include "../foundation/DialogDriver.h"

#include "book/uNXHListView.h"
#include "book/uNXHrecord.h"
#include "dialogs/u3immagini.h"
#include "dialogs/uHalfSplitPanel.h"
#include "foundation/u3Utils_settings.h"
#include "dialogs/uDialogHost.h"
#include "foundation/tvAPIThing.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uLinkPolicy.h"
#include "foundation/uAImage.h"
#include "foundation/uflview_controls.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace insertPictureDialogTest {

using namespace dialogfixture;

namespace {

// Each channel follows its own formula, so neighbouring pixels differ and the picture has many
// colours. Pixel (3, 2), for example, is red 21, green 26, blue 6. JPEG files of it therefore
// change size with the quality.
QImage InsertTestImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    return image;
}

// Returns the path that SaveGraphicAs reports as written, not the one asked for.
std::string InsertTestGif(const std::string& path, QSize size)
{
    std::string written;
    SaveGraphicAs(InsertTestImage(size), nullptr, true, written, 80, path, 0, false);
    return written;
}

// Gives at most n bytes from the start of the file. A file that can't be opened gives an empty
// string, so a comparison with a signature fails instead of crashing.
std::string FileStart(const std::string& path, int n)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n).toStdString();
}

// Selects exactly the rows whose first column equals one of the names. A name that is not listed
// is passed over silently, so the tests check the outcome afterwards.
void SelectFiles(TKoFileListView* list, std::initializer_list<const char*> names)
{
    list->clearSelection();
    for (const char* name : names)
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::fromUtf8(name))
                list->topLevelItem(i)->setSelected(true);
}

} // namespace

class InsertPictureDialogTest : public LinkDialogFixture {
protected:
    void SetUp() override
    {
        // The override hides the base version, so it must be called by hand; the book and the
        // editor used by the tests come from the base fixture.
        LinkDialogFixture::SetUp();
        folder = Folder("immagini");
        // The BMP and the PNG have to be converted before they can be placed, while the GIF can be
        // taken as it is.
        ASSERT_TRUE(InsertTestImage({40, 30}).save(QString::fromStdString(folder + "cuadro.bmp")));
        ASSERT_TRUE(InsertTestImage({40, 30}).save(QString::fromStdString(folder + "plano.png")));
        InsertTestGif(folder + "listo.gif", {20, 10});
    }
    std::unique_ptr<TFimmagini> Dialog(int mode)
    {
        auto d = std::make_unique<TFimmagini>(nullptr, &editor);
        // Mode has to be set before Prepare, which chooses the opening page by it. The page and
        // the folder are then forced, so that tests don't depend on what Prepare picked or on
        // remembered folders.
        d->Mode = mode;
        d->Prepare();
        d->PageControl1->setCurrentWidget(d->TSfile);
        d->FileListF->SetDirectory(folder);
        return d;
    }
    // Another book, `name`/`name`.nxh in the folder, with a cover page and
    // the pictures of the folder given.
    void SaveOtherBook(const std::string& name, std::initializer_list<const char*> pictures)
    {
        // The folder for the book must exist before SaveBook writes into it.
        QDir().mkpath(QString::fromStdString(folder + name));
        TNXHset other;
        other.NewBook();
        NewPage(other, "Capa", "<Z S0 >capa");
        for (const char* picture : pictures)
            ASSERT_TRUE(other.AddImageFile(folder + picture)) << picture;
        ASSERT_TRUE(SaveBook(other, folder + name + "/" + name + ".nxh", 2, false));
    }
    std::string folder;
};

TEST_F(InsertPictureDialogTest, AnEmptyAlbumOpensOnTheDiskPage)
{
    for (int mode : {0, 4}) {
        TFimmagini d(nullptr, &editor);
        d.Mode = mode;
        d.Prepare();
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TSfile) << mode;
    }
    // One image in the album is enough to change the opening page. A new dialog is needed, since
    // the choice is made in Prepare.
    book.AddImageFile(folder + "listo.gif");
    TFimmagini d(nullptr, &editor);
    d.Mode = 0;
    d.Prepare();
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSinterno);
    EXPECT_EQ(d.LabelNum->text(), QString::fromUtf8("N°: 1"));
}

TEST_F(InsertPictureDialogTest, ABitmapIsConvertedToTheChosenFormatAndAGifTakenAsItIs)
{
    auto d = Dialog(0);
    SelectFiles(d->FileListF, {"listo.gif"});
    // The dialog is never shown in this test, so isVisible would be false for every child.
    // isVisibleTo asks whether the panel would appear if the dialog did.
    EXPECT_FALSE(d->PanelImportImg->isVisibleTo(d.get()));
    // An empty name means that the selected file itself will be used.
    EXPECT_TRUE(d->ConvertedFile().empty());
    EXPECT_TRUE(d->BOk->isEnabled());

    SelectFiles(d->FileListF, {"cuadro.bmp"});
    ASSERT_FALSE(d->ConvertedFile().empty());
    EXPECT_TRUE(d->PanelImportImg->isVisibleTo(d.get()));
    EXPECT_EQ(FileStart(d->ConvertedFile(), 4), "GIF8");
    EXPECT_EQ(d->LabelSrcSize->text().toLongLong(), QFile(QString::fromStdString(folder + "cuadro.bmp")).size());

    // JPEG at another quality: converted again at once, both sizes shown.
    d->RBjpg->setChecked(true);
    EXPECT_EQ(FileStart(d->ConvertedFile(), 2), "\xFF\xD8");
    // The size at the starting quality, kept for comparison. Only a difference is required, as
    // exact JPEG sizes depend on the encoder.
    const QString low = d->LabelSize->text();
    d->Equalita->setValue(95);
    EXPECT_NE(d->LabelSize->text(), low);
    EXPECT_EQ(d->LabelSize->text().toLongLong(), QFile(QString::fromStdString(d->ConvertedFile())).size());

    d->RBgif->setChecked(true);
    // The path is noted before OK, because the dialog deletes the file when it closes and the test
    // checks that below.
    const std::string converted = d->ConvertedFile();
    d->BOk->click();
    ASSERT_EQ(d->result(), 1);
    // An image chosen in this mode is not registered in the book, so the test has to delete it.
    std::unique_ptr<TNXHoggetto> chosen(d->ChosenObject);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->Registered());
    EXPECT_EQ(chosen->Subtype(), 0); // a GIF
    EXPECT_EQ(chosen->ReadDataBytes().substr(0, 4), "GIF8");
    EXPECT_EQ(chosen->Rec().Get(RecImage::Width), 40);
    // The converted file goes with the dialog; the image keeps its bytes.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(converted)));
}

// The transparency box of a GIF taken as it is starts as the file is and
// then shows what the user chose: the picture is made as chosen.
TEST_F(InsertPictureDialogTest, TheTransparencyBoxOfAGifKeepsTheUsersChoice)
{
    std::string written;
    // Unlike InsertTestGif, this names black as the transparent colour. The picture has black in
    // its top left pixel.
    SaveGraphicAs(InsertTestImage({20, 10}), nullptr, true, written, 80, folder + "claro.gif", qRgb(0, 0, 0), true);
    auto d = Dialog(0);
    d->show();
    // The clicks below are real mouse events, so the window has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    SelectFiles(d->FileListF, {"claro.gif"});
    ASSERT_TRUE(d->CBtrans->isEnabled());
    ASSERT_TRUE(d->CBtrans->isChecked()) << "the file is transparent";
    // The box starts ticked, so three clicks give off, on, off. If the dialog set it back to the
    // file's state after a click, the first round would already fail. Ending on off makes the
    // choice differ from the file.
    for (bool expected : {false, true, false}) {
        // Clicks near the left edge, where the box is drawn. The middle of the widget may lie
        // beyond its label and miss.
        QTest::mouseClick(d->CBtrans, Qt::LeftButton, {}, QPoint(8, d->CBtrans->height() / 2));
        EXPECT_EQ(d->CBtrans->isChecked(), expected);
    }
    d->BOk->click();
    ASSERT_EQ(d->result(), 1);
    std::unique_ptr<TNXHoggetto> chosen(d->ChosenObject);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Rec().Get(RecImage::Transparency), -2) << "the picture is made opaque, as chosen";
}

TEST_F(InsertPictureDialogTest, TwoFilesAreAddedToTheBookAsRegisteredImages)
{
    auto d = Dialog(4);
    SelectFiles(d->FileListF, {"listo.gif", "cuadro.bmp"});
    EXPECT_TRUE(d->BOk->isEnabled());
    // With more than one file selected there is no single preview; conversion waits for OK.
    EXPECT_TRUE(d->ConvertedFile().empty());
    d->BOk->click();
    // Several images can't go through ChosenObject, so they come back as a list of untyped
    // pointers.
    const QVariantList chosen = d->property("ChosenObjects").toList();
    ASSERT_EQ(chosen.size(), 2);
    for (const QVariant& v : chosen) {
        auto* image = static_cast<TNXHoggetto*>(v.value<void*>());
        ASSERT_TRUE(image);
        // Registered images are owned by the book, so here the test must not delete them.
        EXPECT_TRUE(image->Registered());
        EXPECT_EQ(image->Type(), 5);
    }
    // Counts the images in the whole book, to show that neither file was added twice.
    EXPECT_EQ(book.LiveObjectCount(5), 2);
}

TEST_F(InsertPictureDialogTest, EnterInTheDiskSearchBoxSearchesAndKeepsTheDialogOpen)
{
    auto d = Dialog(0);
    // The box can hold the keyboard focus only in a window that is shown.
    d->show();
    d->EditFileF->setFocus();
    d->EditFileF->setText(QStringLiteral("listo"));
    // Return in a dialog normally presses the default button; in this box it must search instead
    // and leave the dialog open.
    QTest::keyClick(d->EditFileF, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    ASSERT_EQ(d->FileListF->selectedItems().size(), 1);
    EXPECT_EQ(d->FileListF->selectedItems()[0]->text(0), QStringLiteral("listo.gif"));
    d->BOk->click(); // the focus is in the search box: it searches again
    EXPECT_TRUE(d->isVisible());
    d->reject();
}

TEST_F(InsertPictureDialogTest, ModeThreeOpensOnTheGivenFile)
{
    TFimmagini d(nullptr, &editor);
    d.Mode = 3;
    // The file has to be given before Prepare, which opens its folder and selects it.
    d.SetStartFile(QString::fromStdString(folder + "cuadro.bmp"));
    d.Prepare();
    EXPECT_EQ(d.FileListF->Directory(), folder);
    EXPECT_EQ(d.PageControl1->currentWidget(), d.TSfile);
    EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSinterno)));
    EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TSaltroIpertesto)));
    ASSERT_EQ(d.FileListF->selectedItems().size(), 1);
    EXPECT_EQ(d.FileListF->selectedItems()[0]->text(0), QStringLiteral("cuadro.bmp"));
}

TEST_F(InsertPictureDialogTest, AnImageOfAnotherBookEqualToOneOfThisBookIsTheExistingOne)
{
    TNXHoggetto* own = book.AddImageFile(folder + "listo.gif");
    ASSERT_TRUE(own);
    // A picture of another size, so its bytes can't equal those of the one already in this book.
    InsertTestGif(folder + "distinto.gif", {9, 9});
    SaveOtherBook("otro", {"listo.gif", "distinto.gif"});
    for (const char* name : {"listo", "distinto"}) {
        TFimmagini d(nullptr, &editor);
        d.Mode = 2;
        d.Prepare();
        EXPECT_EQ(d.PageControl1->currentWidget(), d.TSfile);
        d.PageControl1->setCurrentWidget(d.TSaltroIpertesto);
        d.FileListAI->SetDirectory(folder + "otro/");
        // Selecting the book file loads its pictures into the second list; the search by name
        // below depends on that.
        SelectFiles(d.FileListAI, {"otro.nxh"});
        ASSERT_TRUE(d.PanelImgAI->isVisibleTo(&d));
        FindNextListItem(d.NXHListViewAI, name);
        ASSERT_TRUE(d.BOk->isEnabled()) << name;
        d.BOk->click();
        // Holds the image only when it is a new, unregistered one. For "listo" the dialog returns
        // the object the book already owns, which must not be deleted here.
        std::unique_ptr<TNXHoggetto> loose;
        if (std::string(name) == "listo") {
            EXPECT_EQ(d.ChosenObject, own);
        } else {
            ASSERT_TRUE(d.ChosenObject);
            EXPECT_NE(d.ChosenObject, own);
            EXPECT_FALSE(d.ChosenObject->Registered());
            loose.reset(d.ChosenObject);
        }
    }
}

TEST_F(InsertPictureDialogTest, TheOtherBooksImagesTakeHalfTheHeightTheyShareWithItsFiles)
{
    SaveOtherBook("mitad", {"listo.gif"});
    // The page opens on a folder without books: the files have all of the
    // height.
    QDir().mkpath(QString::fromStdString(folder + "mitad/sub"));
    // The remembered folder must be written before Prepare, so that the page opens where there is
    // no book to select.
    WriteOption("ImageFromAI", folder + "mitad/sub/");
    TFimmagini d(nullptr, &editor);
    d.Mode = 2;
    d.Prepare();
    d.show();
    d.PageControl1->setCurrentWidget(d.TSaltroIpertesto);
    d.resize(640, 601);
    // Lets the pending resize and layout events run; before that the panels still report their old
    // heights.
    QApplication::processEvents();
    EXPECT_FALSE(d.PanelImgAI->isVisibleTo(&d));
    EXPECT_EQ(d.PanelFileAI->height(), d.PanelAI->height());
    d.FileListAI->SetDirectory(folder + "mitad/");
    SelectFiles(d.FileListAI, {"mitad.nxh"});
    ASSERT_TRUE(d.PanelImgAI->isVisibleTo(&d));
    // The heights are both odd and even, to fix the rounding as well. If the two panels share 301
    // pixels, the pictures get 150 and the files 151.
    for (int height : {601, 700, 777, 900}) {
        d.resize(640, height);
        QApplication::processEvents();
        const int files = d.PanelFileAI->height();
        const int images = d.PanelImgAI->height();
        SCOPED_TRACE(height);
        EXPECT_EQ(images, (files + images) / 2);
        // The pictures start exactly where the files end, and the next line checks that the two
        // fill the panel, so there is no gap or overlap.
        EXPECT_EQ(d.PanelImgAI->y(), d.PanelFileAI->y() + files);
        EXPECT_EQ(files + images, d.PanelAI->height());
    }
}

TEST_F(InsertPictureDialogTest, TheDiskPageListsEveryPictureFormatTheBrowseButtonOffers)
{
    // Saved before the dialog is made, because Dialog lists the folder when it sets the directory.
    ASSERT_TRUE(InsertTestImage({8, 8}).save(QString::fromStdString(folder + "foto.jpg")));
    auto d = Dialog(4);
    QStringList listed;
    for (int i = 0; i < d->FileListF->topLevelItemCount(); ++i)
        listed << d->FileListF->topLevelItem(i)->text(0);
    // The order of the list is not under test, so the names are sorted before comparing.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"cuadro.bmp", "foto.jpg", "listo.gif", "plano.png"}));
    // The browse button's filter names the same extensions.
    QString filter;
    // The browse button opens a modal dialog and waits for it, so the driver must be in place
    // before the click. It records the filters, then rejects the dialog so that the click can
    // return.
    tometest::DialogDriver driver([&filter](QDialog* shown) {
        if (auto* files = qobject_cast<QFileDialog*>(shown))
            filter = files->nameFilters().join(QStringLiteral(";;"));
        shown->reject();
    });
    d->BbrowseImage->click();
    EXPECT_TRUE(driver.Answered());
    QStringList offered;
    // Captures the letters after "*.": from "*.bmp;*.gif" it takes bmp and gif. A bare "*.*" gives
    // nothing, since a star is not a word character.
    static const QRegularExpression ext(QStringLiteral("\\*\\.(\\w+)"));
    for (auto it = ext.globalMatch(filter); it.hasNext();)
        offered << it.next().captured(1);
    QStringList masked;
    for (auto it = ext.globalMatch(QString::fromStdString(d->FileListF->Mask())); it.hasNext();)
        masked << it.next().captured(1);
    EXPECT_FALSE(offered.isEmpty()) << filter.toStdString();
    // Neither list is sorted, so the extensions must agree in order too. The check above keeps two
    // empty lists from passing as equal.
    EXPECT_EQ(offered, masked);
    EXPECT_TRUE(masked.contains(QStringLiteral("png")));
}

TEST_F(InsertPictureDialogTest, AllFilesMaskListsAPngWhichIsPlacedAsGif)
{
    auto d = Dialog(4);
    QAction* all = d->PopupMenuFileType->actions().at(0);
    ASSERT_EQ(all->text(), QStringLiteral("*.*"));
    all->trigger();
    EXPECT_TRUE(all->isChecked());
    // Choosing one mask has to untick the other.
    EXPECT_FALSE(d->PopupMenuFileType->actions().at(1)->isChecked());
    SelectFiles(d->FileListF, {"plano.png"});
    ASSERT_EQ(FileStart(d->ConvertedFile(), 4), "GIF8");
    d->BOk->click();
    const QVariantList chosen = d->property("ChosenObjects").toList();
    ASSERT_EQ(chosen.size(), 1);
    // A single file comes back as an image the test deletes, unlike the two registered ones in the
    // test with several files.
    std::unique_ptr<TNXHoggetto> image(static_cast<TNXHoggetto*>(chosen[0].value<void*>()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ReadDataBytes().substr(0, 4), "GIF8");
}

// No download address is set: without a clipart folder the button asks
// nothing (an unanswered box would stop the test).
TEST_F(InsertPictureDialogTest, ClipartWithoutFolderOrAddressAsksNothing)
{
    auto d = Dialog(0);
    // Must exist before the click, since it is what records and answers message boxes.
    platform::MessageBoxAnswerer answers;
    d->BClipart->click();
    EXPECT_TRUE(answers.shown().empty());
}

namespace {

// The main window's object plug-ins as the dialogs see them.
class TPluginHost : public TDialogHost {
public:
    // An empty menu is reported as null, which the dialog takes as having no plug-ins. The menu
    // stays the host's property.
    QMenu* ObjectPluginMenu() override { return menu.actions().isEmpty() ? nullptr : &menu; }
    // The list holds pairs: the program is at twice the action's Tag and its parameters right
    // after it.
    std::vector<std::string> ObjectPluginList() override { return list; }
    QMenu menu;
    std::vector<std::string> list;
};

class TPageLauncher : public TLinkLauncher {
public:
    // Records the address instead of opening it, and reports success.
    bool OpenDocument(const std::string& pathOrUrl, const std::function<void(int)>& /*answered*/ = {}) override
    {
        opened.push_back(pathOrUrl);
        return true;
    }
    std::vector<std::string> opened;
};

// The external-editing dialog of a run: records what it was given and
// answers an image of the album.
class TPluginRunDialog : public QDialog {
public:
    TPluginRunDialog(QWidget* parent, TNXHoggetto* answer) : QDialog(parent), m_answer(answer) {}
    // Returns at once without an event loop. The properties are copied into a static member
    // because the dialog is gone by the time the test looks at them.
    int exec() override
    {
        given = {property("RunKind"), property("PluginProgram"), property("PluginParameters")};
        setProperty("ResultImage", QVariant::fromValue(static_cast<void*>(m_answer)));
        return QDialog::Accepted;
    }
    static inline std::vector<QVariant> given;

private:
    TNXHoggetto* m_answer;
};

} // namespace

TEST_F(InsertPictureDialogTest, WithoutObjectPluginsThePluginButtonsOpenTheMakersPage)
{
    TPageLauncher launcher;
    // The launcher is global and points to a local object, so it has to be reset before the test
    // ends.
    SetLinkLauncher(&launcher);
    auto d = Dialog(0);
    EXPECT_EQ(d->BPluginImg->menu(), nullptr);
    d->BPluginImg->click();
    d->BPluginImg2->click();
    SetLinkLauncher(nullptr);
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{PluginWebPage(), PluginWebPage()}));
}

TEST_F(InsertPictureDialogTest, AnObjectPluginDrawsANewAlbumPictureThatIsSelected)
{
    // Stands for the picture the plug-in draws. It is in the album beforehand, and the run dialog
    // merely hands it back.
    TNXHoggetto* drawn = book.AddImageFile(folder + "listo.gif");
    ASSERT_TRUE(drawn);
    TPluginHost host;
    host.menu.addAction(QStringLiteral("Otro"))->setProperty("Tag", 0);
    host.menu.addAction(QStringLiteral("Dibujo"))->setProperty("Tag", 1);
    // "Dibujo" has Tag 1, so it must start entry 2 with the parameters in entry 3. Starting
    // "/opt/otro" would mean that the Tag was ignored.
    host.list = {"/opt/otro", "", "/opt/dibujo", "--modo \"dos palabras\""};
    // The host must be set before the dialog is made, since the buttons get their menu from it
    // during setup.
    SetDialogHost(&host);
    // The dialog under test asks for the editing dialog by this name, so the registration puts the
    // recording one in its place.
    DialogFactories::Register("TFeditImg", [drawn](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TPluginRunDialog>(parent, drawn);
    });
    auto d = Dialog(0);
    EXPECT_EQ(d->BPluginImg->menu(), &host.menu);
    EXPECT_EQ(d->BPluginImg2->menu(), &host.menu);
    TPageLauncher launcher;
    SetLinkLauncher(&launcher);
    // Starts away from the album page, so that the check at the end proves the dialog switched to
    // it.
    d->PageControl1->setCurrentWidget(d->TSfile);
    host.menu.actions()[1]->trigger();
    // The launcher, the factory and the host are all removed before the first ASSERT after the
    // run. A failed ASSERT leaves the function at once, and the globals would then point to
    // destroyed locals.
    SetLinkLauncher(nullptr);
    DialogFactories::Unregister("TFeditImg");
    SetDialogHost(nullptr);

    EXPECT_TRUE(launcher.opened.empty()) << "with plug-ins no page opens";
    ASSERT_EQ(TPluginRunDialog::given.size(), 3u);
    EXPECT_EQ(TPluginRunDialog::given[0].toInt(), 4);
    EXPECT_EQ(TPluginRunDialog::given[1].toString(), QStringLiteral("/opt/dibujo"));
    const QStringList arguments = TPluginRunDialog::given[2].toStringList();
    // The parameter text splits into two arguments, as the quotes keep "dos palabras" together.
    // The dialog appends seven of its own, which makes nine.
    ASSERT_EQ(arguments.size(), 9) << arguments.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(arguments[0], QStringLiteral("--modo"));
    EXPECT_EQ(arguments[1], QStringLiteral("dos palabras"));
    EXPECT_EQ(arguments[2], QStringLiteral("/Icaption=TestTextPleaseDisregard"));
    EXPECT_TRUE(arguments[3].startsWith(QStringLiteral("/Ifont=")));
    EXPECT_TRUE(arguments[4].startsWith(QStringLiteral("/Isize=")));
    EXPECT_TRUE(arguments[6].startsWith(QStringLiteral("/Ibg=#")));
    // Either value is accepted; only the form of the switch is fixed.
    EXPECT_TRUE(arguments[7] == QStringLiteral("/Ib=0") || arguments[7] == QStringLiteral("/Ib=1"));
    EXPECT_EQ(d->PageControl1->currentWidget(), d->TSinterno);
    EXPECT_EQ(d->NXHListViewImg->SelectedObject(), drawn);
}

} // namespace insertPictureDialogTest
