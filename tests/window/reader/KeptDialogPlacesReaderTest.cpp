// The reading program's windows that keep their place (Imprimir and the
// find window) come back whole on the screen of the main window, under a
// real window manager: a place kept on a larger screen, off every screen,
// or on the other of two monitors and in the gap beside the smaller one,
// opens them as near to it as that screen allows, Ok and Cancelar in the
// room; the page setup (taller than a 640 x 480 screen) fits every screen
// too, on the monitor of its window. What the screen shows is read from the
// window system.
#include "KeptDialogPlaces.h"
#include "ReaderTestUtil.h"
#include "ReaderWindowFixture.h"
#include "TestEnv.h"

#include "convert/uFprint.h"
#include "convert/uRegisterPrint.h"
#include "dialogs/uRegisterTools.h"
#include "platform/Registry.h"
#include "reader/u3MainFormR.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace keptDialogPlacesReaderTest {

class KeptDialogPlacesReaderTest : public readerwindow::ReaderWindowFixture {
protected:
    static void SetUpTestSuite()
    {
        ReaderWindowFixture::SetUpTestSuite();
        RegisterPrintServices();
        RegisterToolDialogs();
    }

    void SetUp() override
    {
        ReaderWindowFixture::SetUp();
        if (IsSkipped())
            return;
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        dir = tometest::newScratchSubdir("keptdialogsreader");
        book = dir + "/libro.nxh";
        readertest::WriteBook(book, readertest::TBookPlan());
        // The printer the user chose: a PDF file.
        SetPrinterDialogRunner([pdf = dir + "/pagina.pdf"](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }

    void TearDown() override
    {
        SetPrinterDialogRunner(nullptr);
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        ReaderWindowFixture::TearDown();
    }

    // Opens the book with the main window's frame at `corner`; its first
    // Imprimir chooses the printer, as on a machine with none chosen yet.
    void StartAt(const QPoint& corner)
    {
        TRegistry().DeleteKey("\\Software\\BM\\printerProfiles");
        ASSERT_NO_FATAL_FAILURE(Start({book.toStdString()}));
        form->resize(700, 500);
        ASSERT_EQ(keptdialogs::MoveWindowTo(form.get(), corner), "");
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}));
        ASSERT_TRUE(tometest::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000));
    }

    // Imprimir, the find window and the page setup, the first two kept at
    // each place, open whole in the room.
    void ExpectWholeIn(const std::vector<QPoint>& kept, const QRect& room)
    {
        for (const QPoint& k : kept) {
            SCOPED_TRACE("kept at " + keptdialogs::Text(k));
            keptdialogs::KeepPlace("TFprint", k);
            keptdialogs::TCame came = keptdialogs::OpenModalWholeIn(
                tometest::modalOf<TFprint>(), [&] { return tometest::clickMenu(form.get(), {"Archivo", "Imprimir"}); },
                room);
            ASSERT_TRUE(came.opened) << "Imprimir: " << came.seen;
            EXPECT_TRUE(came.whole) << "Imprimir: " << came.seen;
            keptdialogs::KeepPlace("TFcerca", k);
            came = keptdialogs::OpenToolWholeIn(
                "TFcerca", [&] { return tometest::clickMenu(form.get(), {"Buscar", "Buscar..."}); }, room);
            ASSERT_TRUE(came.opened) << "the find window: " << came.seen;
            EXPECT_TRUE(came.whole) << "the find window: " << came.seen;
        }
        const keptdialogs::TCame came = keptdialogs::OpenModalWholeIn(
            tometest::modalOf<QPageSetupDialog>(),
            [&] { return tometest::clickMenu(form.get(), {"Archivo", "Configuración de los márgenes"}); }, room);
        ASSERT_TRUE(came.opened) << "the page setup: " << came.seen;
        EXPECT_TRUE(came.whole) << "the page setup: " << came.seen;
    }

    QString dir;
    QString book;
};

// Places kept on a 1280 x 900 screen and off every screen, opened on the
// screen the program has now, 640 x 480 to 1280 x 900.
TEST_F(KeptDialogPlacesReaderTest, AWindowKeptOnALargerScreenOpensWholeOnThisOneFitsEveryScreen)
{
    const QRect room = keptdialogs::RoomOf(keptdialogs::Monitors().front());
    ASSERT_NO_FATAL_FAILURE(StartAt(room.topLeft() + QPoint(10, 10)));
    ExpectWholeIn({{251, 71}, {760, 470}, {1180, 850}, {-900, -600}}, room);
}

// Two monitors side by side, the larger on the left: with the main window
// on one, what was kept on the other, across the gap or in the gap under
// the smaller one opens whole on the main window's monitor.
TEST_F(KeptDialogPlacesReaderTest, AWindowOpensOnTheMonitorOfTheMainWindowOnTwoMonitors)
{
    const std::vector<QRect> monitors = keptdialogs::Monitors();
    if (monitors.size() < 2)
        GTEST_SKIP() << "the display shows one monitor";
    const QRect left = keptdialogs::RoomOf(monitors[0]);
    const QRect right = keptdialogs::RoomOf(monitors[1]);
    {
        SCOPED_TRACE("the main window on the right monitor");
        ASSERT_NO_FATAL_FAILURE(StartAt(right.topLeft() + QPoint(20, 20)));
        ExpectWholeIn({{200, 150}, {right.left() - 150, 200}, {right.left() + 200, right.bottom() + 40}}, right);
        form.reset();
    }
    {
        SCOPED_TRACE("the main window on the left monitor");
        ASSERT_NO_FATAL_FAILURE(StartAt(left.topLeft() + QPoint(20, 20)));
        ExpectWholeIn({{right.left() + 100, 100}, {right.left() - 150, 200}, {right.right() - 100, right.bottom() - 60}},
                      left);
    }
}

} // namespace keptDialogPlacesReaderTest
