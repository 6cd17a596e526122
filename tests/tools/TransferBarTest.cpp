// The transfer bar, the book list and the section box: the entry split,
// the sort keys by column, the bar's label and gauge while a transfer
// waits, the stop button as the only control that acts meanwhile.
#include "LoopbackScript.h"
#include "TestEnv.h"
#include "platform/MessageBox.h"
#include "tools/uTransferBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace transferBarTest {

namespace {

// Answers a GET with headers at once, says so on its output, and sends
// the body (without a length) only once the client has gone, or after two
// minutes: the transfer waits for as long as the test needs it to.
const char* kSlowServer = R"PY(
import http.server, socket, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.end_headers()
        self.wfile.flush()
        print('waiting', flush=True)
        self.connection.settimeout(120)
        try:
            self.rfile.read(1)
        except socket.timeout:
            pass
        try:
            self.wfile.write(b'tarde')
        except OSError:
            pass
    def log_message(self, *a):
        pass
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

} // namespace

TEST(TransferBarTest, AnEntryGivesCaptionSizeModifiedAndVersion)
{
    // The entry's order is caption, size, version, date, parted by quotes, so the version comes
    // before the date although the expected fields are listed the other way round.
    const TServerBook book = SplitServerEntry("libro.nxh\"12345\"2\"01/02/2003 10:00:00");
    EXPECT_EQ(book.Caption, "libro.nxh");
    EXPECT_EQ(book.Size, "12345");
    EXPECT_EQ(book.Modified, "01/02/2003 10:00:00");
    EXPECT_EQ(book.Version, "2");
    const TServerBook bare = SplitServerEntry("solo.nxh");
    EXPECT_EQ(bare.Caption, "solo.nxh");
    // Joining the three fields checks in one go that they are all empty.
    EXPECT_EQ(bare.Size + bare.Modified + bare.Version, "");
}

TEST(TransferBarTest, ColumnsSortByNameSizeTimeAndVersion)
{
    EXPECT_EQ(ColumnSortType(0), fstName);
    EXPECT_EQ(ColumnSortType(1), fstSize);
    EXPECT_EQ(ColumnSortType(2), fstTime);
    EXPECT_EQ(ColumnSortType(3), fstVersion);
    const auto B = [](const char* caption, const char* size, const char* modified, const char* version) {
        return TServerBook{caption, size, modified, version};
    };
    // Sizes compare as numbers: 900 comes before 1000, and text that is no number ties with an
    // empty size. Types compare by extension, then by name. Newer dates come first, so 2003
    // against 2005 gives 1; days are read before months, which makes 02/01/2003 the older date
    // beside 01/02/2003. Versions compare part by part, so 1.10 is above 1.9. A negative key turns
    // the order round, and an unknown one gives 0.
    const struct {
        TServerBook a, b;
        int sortType;
        int sign;
    } cases[] = {
        {B("a.nxh", "", "", ""), B("b.nxh", "", "", ""), fstName, -1},
        {B("a", "900", "", ""), B("b", "1000", "", ""), fstSize, -1},
        {B("a", "x", "", ""), B("b", "", "", ""), fstSize, 0},
        {B("z.htm", "", "", ""), B("a.nxh", "", "", ""), fstType, -1},
        {B("b.nxh", "", "", ""), B("a.nxh", "", "", ""), fstType, 1},
        {B("a", "", "01/02/2003 10:00:00", ""), B("b", "", "01/02/2005 10:00:00", ""), fstTime, 1},
        {B("a", "", "02/01/2003 10:00:00", ""), B("b", "", "01/02/2003 10:00:00", ""), fstTime, 1},
        {B("a", "", "no es fecha", ""), B("b", "", "01/02/2005 10:00:00", ""), fstTime, 0},
        {B("a", "", "", "1.10"), B("b", "", "", "1.9"), fstVersion, 1},
        {B("a", "", "", "2"), B("b", "", "", "10"), fstVersion, -1},
        {B("a", "", "", "2"), B("b", "", "", "10"), -fstVersion, 1},
        {B("a", "", "", ""), B("b", "", "", ""), 9, 0},
    };
    for (const auto& c : cases) {
        const int result = CompareServerItems(c.a, c.b, c.sortType);
        // Only the sign is part of the contract, so the result is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.Caption << " " << c.sortType;
    }

    TServerBookList list;
    for (const char* entry : {"viejo.nxh\"10\"1.9\"01/02/2001 10:00:00", "nuevo.nxh\"30\"1.10\"01/02/2009 10:00:00",
                              "medio.nxh\"20\"1.2\"01/02/2005 10:00:00"}) {
        const TServerBook book = SplitServerEntry(entry);
        // The cells follow the list's columns (name, size, date, version), not the order inside
        // the entry. The list takes ownership of the item.
        list.addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(book.Caption), QString::fromStdString(book.Size),
                                                  QString::fromStdString(book.Modified),
                                                  QString::fromStdString(book.Version)}));
    }
    const auto order = [&list] {
        QStringList names;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            names << list.topLevelItem(i)->text(0);
        return names.join(' ');
    };
    // Emitting the header's signal stands for a click. Column 2 is the time, so the years come as
    // 2009, 2005, 2001; column 3 then gives 1.2, 1.9, 1.10.
    emit list.header()->sectionClicked(2);
    EXPECT_EQ(order(), "nuevo.nxh medio.nxh viejo.nxh");
    emit list.header()->sectionClicked(3);
    EXPECT_EQ(order(), "medio.nxh viejo.nxh nuevo.nxh");
    EXPECT_EQ(list.FileSortType(), fstType) << "a column click leaves the sort key as it was";
    // Setting the key sorts at once, without a click.
    list.SetFileSortType(fstName);
    EXPECT_EQ(order(), "medio.nxh nuevo.nxh viejo.nxh");
}

TEST(TransferBarTest, WhileATransferWaitsTheBarShowsTheTraceAndOnlyStopActs)
{
    const QString python = tometest::pythonProgram();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess server;
    server.start(python, {"-c", kSlowServer});
    int port = 0;
    ASSERT_TRUE(tometest::awaitPort(server, port));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/lento";

    QWidget form;
    form.resize(400, 100);
    auto* bar = new TTransferBar(&form);
    bar->setGeometry(0, 0, 400, 25);
    auto* other = new QLineEdit(&form);
    other->setGeometry(0, 40, 200, 25);
    // The form has to be shown, since a child widget counts as visible only when its parents are.
    form.show();
    int stops = 0;
    bar->OnStopClick = [&stops](QObject*) { ++stops; };

    std::string body;
    QString labelWhileWaiting;
    bool barShown = false;
    // Once the server holds the answer back (the request has reached it and
    // the transfer waits), look at the bar, type elsewhere and press Stop.
    // A transfer that never gets there is stopped after two minutes, and
    // the checks below say what was seen.
    QElapsedTimer waited;
    waited.start();
    // Download does not return until the transfer ends, so the looking and the pressing are done
    // from a timer that fires while it waits. The timer must therefore be started before the call.
    QTimer poll;
    poll.setInterval(20);
    bool serverWaits = false;
    QObject::connect(&poll, &QTimer::timeout, bar, [&] {
        // The first test finds a line already buffered, the second takes in new output without
        // blocking. Once true, the flag stays true for the check after the transfer.
        serverWaits = serverWaits || server.canReadLine() || server.waitForReadyRead(0);
        if (!serverWaits && waited.elapsed() < 120000)
            return;
        // Stopped first, so that the steps below run once and Stop is pressed a single time.
        poll.stop();
        barShown = bar->isVisible() && bar->StopButton()->isVisible();
        // Called by hand so that the label is up to date when it is read on the next line.
        bar->Tick();
        labelWhileWaiting = bar->StatusLabel()->text();
        // Typing elsewhere does nothing while the transfer waits.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        // sendEvent delivers the key at once and straight to the field, so an empty field
        // afterwards means the key was held back, not that it went to another widget.
        QApplication::sendEvent(other, &press);
        // This ends the wait: Download returns with rcCancelled.
        bar->StopButton()->click();
    });
    poll.start();
    EXPECT_EQ(bar->Client().Download(url, body), publish::TPublishClient::rcCancelled);
    EXPECT_TRUE(serverWaits) << "the request never reached the server";
    EXPECT_TRUE(barShown);
    EXPECT_EQ(labelWhileWaiting, QString::fromStdString("GET " + url)) << "no length: the trace, not the gauge";
    EXPECT_EQ(bar->Gauge()->value(), 0);
    EXPECT_EQ(other->text(), "");
    EXPECT_EQ(stops, 1);
    // The bar is visible during the transfer and hides again once it is over.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->Client().StatusText(), "Cancelado por el usuario");
    server.kill();
    server.waitForFinished(3000);
}

TEST(TransferBarTest, DeletingWithoutAPasswordOnlyAsksForIt)
{
    TTransferBar bar;
    TServerBookList list;
    // Bar and list are linked in both directions by hand; neither link is made by the other here.
    list.LinkedVortaBar = &bar;
    bar.LinkedVortaList = &list;
    list.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("libro.nxh")}));
    list.topLevelItem(0)->setSelected(true);
    platform::MessageBoxAnswerer answers;
    // The answer is queued before the deletion starts, because the message box asks for it in the
    // middle of DeleteSelected.
    answers.answerNext(platform::msgresult::Ok);
    list.DeleteSelected();
    // Exactly one box: the request for the password, with no question about the deletion itself,
    // and the row stays in the list.
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text, "¡Ingresar la contraseña!");
    EXPECT_EQ(list.topLevelItemCount(), 1);
}

TEST(TransferBarTest, ChoosingTheCurrentSectionDoesNothing)
{
    TTransferBar bar;
    TServerBookList list;
    bar.LinkedVortaList = &list;
    TSectionBox box;
    box.LinkedVortaBar = &bar;
    box.addItems({QStringLiteral("Mis libros"), QStringLiteral("Otros")});
    int changes = 0;
    // Attached after the items are added, so that only the selections below are counted.
    box.OnSezChange = [&changes](QObject*) { ++changes; };
    box.SelectSection(1);
    EXPECT_EQ(box.CurrentSection(), 1);
    EXPECT_EQ(changes, 1);
    // Neither call may count: 1 is already the current section, and 5 lies outside the two items,
    // whose indexes are 0 and 1.
    box.SelectSection(1);
    box.SelectSection(5);
    EXPECT_EQ(changes, 1);
    // addItems passes texts alone, so the icon has to come from the box itself.
    EXPECT_FALSE(box.itemIcon(0).isNull());
}

} // namespace transferBarTest
