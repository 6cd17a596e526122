// A picture file dragged from another program (a drag source that carries
// only "text/uri-list", as a file manager's does) and dropped on the page
// through the X drag protocol, with the pointer moved and released on the
// display: the insert-picture dialog opens on that file, then the picture
// properties; answered with OK, the picture stands in the page text, and
// the book saved and opened again still holds it. Onto the page text, onto
// empty page space below it, and onto a table cell while the page's caret
// stands at the start of the page: the picture goes in where it was
// dropped.
//
// The drag source tells the program where the pointer is one place at a
// time: while it waits for the program's answer to one place it lets the
// pointer's later moves go untold, and a release then drops on the last
// place told. So the pointer crosses the screen while this program is held
// up, as on a busy machine, and rests on the target, as a hand does, until
// the program has heard it there; only then is the button released.
#include "Xdotool.h"
#include "AuthoringWindow.h"

#include "book/uNXHrecord.h"
#include "foundation/uflview_controls.h"
#include "pageview/uNXHvisu_image.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidgetItem>

namespace pictureDropTest {

using namespace authwin;

namespace {

bool SourceShown()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^arrastre$"});
    p.waitForFinished(10000);
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

bool IsDialogOf(QWidget* w, const char* className)
{
    return QString::fromLatin1(w->metaObject()->className()) == QLatin1String(className);
}

enum class TDropPlace { Text, EmptySpace, Cell };

struct TDropCase {
    const char* name;
    TDropPlace place; // the first line of the text, empty page space, or a cell right of its word
};

void PrintTo(const TDropCase& c, std::ostream* out) { *out << c.name; }

// A page of a line, a 2 x 2 table of words and a last line.
std::string WriteTableBook(const QString& file)
{
    TNXHset book;
    book.NewBook();
    TNXHoggetto* table = authtest::AddTable2x2(book);
    TNXHoggetto* page = book.NewObject(TOggettiHel::testoHtml);
    page->SetMemoryData(std::make_unique<TMemoryStream>(
        "<Z S0 >Primera pagina<Z S0 >" + authtest::MarkOf(*table) +
        "<Z S0 >uno<T><Z S0 >dos<T><Z S0 >tres<T><Z S0 >cuatro<T><Z S0 >Ultima linea" + std::string(1, '\0')));
    const std::string name = authtest::S(file);
    EXPECT_TRUE(SaveBook(book, name, 2, false));
    return name;
}

// Where the program last heard that the dragged pointer stands, and where
// it was told the drop happened, on the screen: from the drag events its
// widgets get.
class TDragHeard : public QObject {
public:
    TDragHeard() { qApp->installEventFilter(this); }
    QPoint at{-1, -1};
    QPoint droppedAt{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && watched->isWidgetType()) {
            const QPoint place =
                static_cast<QWidget*>(watched)->mapToGlobal(static_cast<QDropEvent*>(event)->position().toPoint());
            (type == QEvent::Drop ? droppedAt : at) = place;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString Text(const QPoint& p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

bool MovePointer(const QPoint& p)
{
    return tometest::xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
}

// Keeps the pointer on the target until the program has heard it there. A
// move the drag source let go untold is made again: a pixel off the target,
// once the program has heard that, and back.
bool RestOn(const TDragHeard& heard, const QPoint& target)
{
    const QPoint off = target + QPoint(1, 0);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (tometest::waitUntil([&] { return heard.at == target; }, 500))
            return true;
        if (!MovePointer(off))
            return false;
        tometest::waitUntil([&] { return heard.at == off; }, 500);
        if (!MovePointer(target))
            return false;
    }
    return false;
}

// The first cell box of the page whose text is that word.
TNXHbox* CellWith(TNXHbox* page, const std::string& word)
{
    for (TNXHbox* box : page->findChildren<TNXHbox*>())
        if (box != page && authtest::Texts(box) == word + "|")
            return box;
    return nullptr;
}

} // namespace

class PictureDropTest : public AuthoringWindowTest, public ::testing::WithParamInterface<TDropCase> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed: no pointer to drag with";
        OpenWindowOn(WriteTableBook(env.dir + "/libro.nxh"));
        ASSERT_NE(Box(), nullptr);
        Box()->setFocus();
        ASSERT_TRUE(tometest::waitUntil([&] { return Box()->hasFocus(); }));
        QImage leaf(60, 40, QImage::Format_RGB32);
        leaf.fill(Qt::darkGreen);
        picture = env.dir + "/hoja.png";
        ASSERT_TRUE(leaf.save(picture, "PNG"));
    }
    ~PictureDropTest() override
    {
        if (source.state() != QProcess::NotRunning) {
            source.terminate();
            if (!source.waitForFinished(10000))
                source.kill();
        }
    }
    // Drags the file from the other program's window to the point of the
    // screen and releases it there. The other program goes on running, to
    // hand over the data when the drop asks for it.
    void DragFileTo(const QString& file, const QPoint& target)
    {
        // The source's window lies in the screen's free corner, right of
        // and below the main window. A second drag starts from the same
        // window, as a user drags the same file again.
        const QRect at(1060, 740, 200, 140);
        if (source.state() == QProcess::NotRunning) {
            source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            ASSERT_GT(at.left(), form->frameGeometry().right());
            source.start(QStringLiteral(DRAG_SOURCE_PATH),
                         {QString::number(at.x()), QString::number(at.y()), QString::number(at.width()),
                          QString::number(at.height()), file});
            ASSERT_TRUE(source.waitForStarted(10000));
            ASSERT_TRUE(tometest::waitUntil(SourceShown, 20000)) << "the drag source did not show";
        }
        const int before = static_cast<int>(sourceSaid.count(QStringLiteral("dropped")));
        const QPoint from = at.center();
        TDragHeard heard;
        ASSERT_TRUE(tometest::xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
        ASSERT_TRUE(tometest::xdotool({"mousedown", "1"}));
        // The pointer crosses the screen in steps, as a hand moves it, while
        // this program is held up (a wait that answers nothing): the source
        // tells it of the first place over its window and of none after.
        QStringList path;
        for (int step = 1; step <= 8; ++step) {
            const QPoint p = from + (target - from) * step / 8;
            path << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.05";
        }
        QProcess hand;
        hand.start(QStringLiteral("xdotool"), path);
        ASSERT_TRUE(hand.waitForFinished(20000)) << "xdotool did not move the pointer across";
        ASSERT_TRUE(RestOn(heard, target)) << "the program last heard the pointer at " << Text(heard.at).toStdString()
                                           << ", not at the target " << Text(target).toStdString();
        ASSERT_TRUE(tometest::xdotool({"mouseup", "1"}));
        tometest::waitUntil(
            [&] {
                sourceSaid += QString::fromUtf8(source.readAllStandardOutput());
                return sourceSaid.count(QStringLiteral("dropped")) > before;
            },
            20000);
        EXPECT_TRUE(tometest::waitUntil([&] { return heard.droppedAt == target; }, 20000))
            << "the program was told of the drop at " << Text(heard.droppedAt).toStdString() << ", not at the target "
            << Text(target).toStdString();
    }
    QProcess source;
    QString picture;
    QString sourceSaid;
};

TEST_P(PictureDropTest, APictureFileDroppedOnThePageIsInsertedThroughThePictureDialogsAndSaved)
{
    // Where the user lets go: on the first line of the text, or on empty
    // space of the page view well below it.
    QWidget* view = form->Editor();
    const TDropPlace place = GetParam().place;
    TNXHbox* cell = CellWith(Box(), "tres");
    ASSERT_NE(cell, nullptr) << "no cell holds \"tres\"";
    // The page's caret stands at the start of the page, away from the cell.
    ASSERT_EQ(Box()->Caret().Place().paragraph, 0);
    ASSERT_EQ(Box()->Caret().Place().character, 0);
    const QPoint target = place == TDropPlace::Text ? Box()->mapToGlobal(QPoint(40, 8))
                          : place == TDropPlace::Cell
                              ? cell->mapToGlobal(QPoint(cell->width() - 6, cell->height() / 2))
                              : view->mapToGlobal(QPoint(view->width() / 2, view->height() * 3 / 4));
    ASSERT_TRUE(view->rect().contains(view->mapFromGlobal(target)));

    QString fileShown;
    tometest::ModalAnswer pictures([](QWidget* w) { return IsDialogOf(w, "TFimmagini"); },
                                   [&](QWidget* w) {
                                       if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("EditFileF")))
                                           fileShown = edit->text();
                                       tometest::clickButton(w, QStringLiteral("Ok"));
                                   });
    tometest::ModalAnswer properties([](QWidget* w) { return IsDialogOf(w, "TFPropImm"); },
                                     [](QWidget* w) { tometest::clickButton(w, QStringLiteral("Ok")); });
    DragFileTo(picture, target);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(sourceSaid.contains(QStringLiteral("\ndropped")) || sourceSaid.startsWith(QStringLiteral("dropped")))
        << "the drag source says: " << sourceSaid.toStdString();
    ASSERT_TRUE(tometest::waitUntil([&] { return pictures.answered(); }, 20000))
        << "no insert-picture dialog opened for the dropped file";
    EXPECT_EQ(fileShown, picture) << "the dialog opens on the dropped file";
    ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); }, 20000))
        << "no picture properties dialog after the picture was chosen";
    ASSERT_TRUE(tometest::waitUntil([&] { return !Box()->findChildren<TMyyImage*>().isEmpty(); }, 20000))
        << "no picture in the page";

    // Saved and opened again, the page holds the 60 x 40 picture.
    form->SaveAll();
    TNXHset reloaded;
    reloaded.SetNXHFileName(file);
    const int pictureType = static_cast<int>(TOggettiHel::immagineNew);
    ASSERT_EQ(reloaded.LiveObjectCount(pictureType), 1);
    TNXHoggetto* placed = nullptr;
    for (int32_t i = 0; i < reloaded.ObjectCount(pictureType) && !placed; ++i)
        placed = reloaded.FindObject(pictureType, i);
    ASSERT_NE(placed, nullptr);
    TNXHoggetto* image = reloaded.FindObject(static_cast<int>(TOggettiHel::immagine),
                                             placed->Rec().Get(RecPicture::MainImage));
    ASSERT_NE(image, nullptr) << "the picture has no image";
    EXPECT_EQ(image->Rec().Get(RecImage::Width), 60);
    EXPECT_EQ(image->Rec().Get(RecImage::Height), 40);
    std::string stored;
    for (int32_t i = 0; i < reloaded.ObjectCount(static_cast<int>(TOggettiHel::testoHtml)); ++i)
        if (TNXHoggetto* page = reloaded.FindObject(static_cast<int>(TOggettiHel::testoHtml), i))
            if (const TMemoryStream* text = page->MemoryData())
                if (text->Bytes().find(authtest::MarkOf(*placed)) != std::string::npos)
                    stored = text->Bytes();
    ASSERT_FALSE(stored.empty()) << "no page text names the picture";
    // Where the picture stands in the stored text: in the first line, where
    // the pointer was, or in the cell right after its word, before the cell
    // ends.
    const size_t at = stored.find(authtest::MarkOf(*placed));
    const size_t tres = stored.find("tres");
    if (place == TDropPlace::Text) {
        EXPECT_LT(at, stored.find("uno")) << stored;
    } else if (place == TDropPlace::Cell) {
        EXPECT_GT(at, tres) << stored;
        EXPECT_LT(at, stored.find("<T>", tres)) << stored;
    }
}

// The same picture dropped a second time, after the first dialog was
// cancelled: the dialog opens in the folder it last showed, where the
// picture is the first file, and has it chosen and ready for Ok.
class PictureDropAgainTest : public PictureDropTest {};

TEST_F(PictureDropAgainTest, APictureDroppedAgainAfterCancelIsChosenInTheDialogAndInserted)
{
    ASSERT_TRUE(QDir().mkpath(env.dir + "/fotos"));
    const QString first = env.dir + "/fotos/abeto.png";
    ASSERT_TRUE(QFile::copy(picture, first));
    ASSERT_TRUE(QFile::copy(picture, env.dir + "/fotos/hoja.png"));
    const QPoint target = Box()->mapToGlobal(QPoint(40, 8));

    // What the dialog shows for the dropped file: the name typed, the entry
    // chosen in the disk list, and whether Ok can be pressed.
    struct TShown {
        QString typed, chosen;
        bool okEnabled = false;
    };
    auto read = [](QWidget* w, TShown& shown) {
        if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("EditFileF")))
            shown.typed = edit->text();
        if (auto* list = w->findChild<TKoFileListView*>(QStringLiteral("FileListF")))
            for (QTreeWidgetItem* item : list->selectedItems())
                shown.chosen += QString::fromStdString(list->GetItemPath(item));
        if (auto* ok = w->findChild<QPushButton*>(QStringLiteral("BOk")))
            shown.okEnabled = ok->isEnabled();
    };
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop == 1 ? "first drop, then Cancelar" : "second drop, then Ok");
        TShown shown;
        tometest::ModalAnswer pictures([](QWidget* w) { return IsDialogOf(w, "TFimmagini"); },
                                       [&](QWidget* w) {
                                           read(w, shown);
                                           tometest::clickButton(w, drop == 1 ? QStringLiteral("Cancelar")
                                                                              : QStringLiteral("Ok"));
                                       });
        tometest::ModalAnswer properties([](QWidget* w) { return IsDialogOf(w, "TFPropImm"); },
                                         [](QWidget* w) { tometest::clickButton(w, QStringLiteral("Ok")); });
        DragFileTo(first, target);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tometest::waitUntil([&] { return pictures.answered(); }, 20000))
            << "no insert-picture dialog opened for the dropped file";
        EXPECT_EQ(shown.typed, first);
        EXPECT_EQ(shown.chosen, first) << "the dropped file is not the chosen entry";
        EXPECT_TRUE(shown.okEnabled) << "Ok is disabled";
        if (drop == 1) {
            ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
            EXPECT_TRUE(Box()->findChildren<TMyyImage*>().isEmpty()) << "Cancelar inserted a picture";
        } else {
            ASSERT_TRUE(tometest::waitUntil([&] { return properties.answered(); }, 20000))
                << "no picture properties dialog after the picture was chosen";
        }
    }
    ASSERT_TRUE(tometest::waitUntil([&] { return !Box()->findChildren<TMyyImage*>().isEmpty(); }, 20000))
        << "no picture in the page";
    form->SaveAll();
    TNXHset reloaded;
    reloaded.SetNXHFileName(file);
    EXPECT_EQ(reloaded.LiveObjectCount(static_cast<int>(TOggettiHel::immagineNew)), 1);
}

INSTANTIATE_TEST_SUITE_P(Places, PictureDropTest,
                         ::testing::Values(TDropCase{"OnThePageText", TDropPlace::Text},
                                           TDropCase{"OnEmptyPageSpace", TDropPlace::EmptySpace},
                                           TDropCase{"OnATableCell", TDropPlace::Cell}),
                         [](const ::testing::TestParamInfo<TDropCase>& info) { return info.param.name; });

} // namespace pictureDropTest
