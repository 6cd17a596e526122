// The book's file changed by another program while the authoring program
// has it open: copied over, cut to nothing, deleted. The pages visited
// afterwards show their text, one box names the file, and Guardar como
// keeps every page. A second editor started on the book is told that the
// book is held.
#include "AuthoringWindow.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>

#include <functional>
#include <unistd.h>

namespace changedBookFileTest {

using namespace authwin;

class ChangedBookFileTest : public AuthoringWindowTest {
protected:
    ChangedBookFileTest() : AuthoringWindowTest("changedfile") {}
};

void PressDefault(QWidget* w)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box)
        return;
    QAbstractButton* button = box->defaultButton();
    if (!button)
        button = box->buttons().value(0);
    if (button)
        button->click();
}

// The box that tells the change of the book's file, naming it (another
// box that only names the file is not that).
tometest::ModalAnswer::Match TellsTheChangeOf(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    return [file](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->text().contains(file) && box->text().contains(QStringLiteral("archivo del libro"));
    };
}

TEST_F(ChangedBookFileTest, PagesOutliveTheFileAndGuardarComoKeepsThem)
{
    const std::string otherBook =
        authtest::WriteBook(env.dir + "/otro.nxh", {"ajena uno", "ajena dos", "ajena tres", "ajena cuatro"});
    const QByteArray otherBytes = tometest::readFile(QString::fromStdString(otherBook));
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"copiado", [&](const std::string& path) {
             QFile f(QString::fromStdString(path));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(otherBytes);
         }},
        {"cortado", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        {"borrado", [](const std::string& path) { ASSERT_TRUE(QFile::remove(QString::fromStdString(path))); }},
    };
    const std::vector<std::string> texts = {"uno", "dos", "tres"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> pages;
        const std::string path = authtest::WriteBook(env.dir + "/" + c.name + ".nxh", texts, &pages);
        form.reset();
        OpenWindowOn(path);
        ASSERT_EQ(authtest::Texts(Box()), "uno|");

        c.change(path);
        tometest::ModalAnswer told(TellsTheChangeOf(path), PressDefault);
        for (int i : {2, 1}) {
            form->Editor()->SetMainPageNumber(pages[static_cast<size_t>(i)]);
            tometest::waitUntil([&] { return told.answered(); }, 5000);
            QCoreApplication::processEvents();
            EXPECT_EQ(authtest::Texts(Box()), texts[static_cast<size_t>(i)] + "|");
        }
        EXPECT_TRUE(told.answered()) << "no box named the file";

        const std::string copy = authtest::S(env.dir) + "/" + c.name + "_copia.nxh";
        form->SaveToFile(copy, 1, true, false);
        EXPECT_TRUE(form->SaveSucceeded());
        TNXHset reread;
        ASSERT_TRUE(LoadBook(reread, copy));
        ASSERT_EQ(reread.ObjectCount(0), static_cast<int>(pages.size()));
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(reread.ObjectAt(0, pages[i])->ReadDataBytes(), "<Z S0 >" + texts[i] + std::string(1, '\0'));
    }
}

#ifdef TOMESCRIBE_PATH
TEST_F(ChangedBookFileTest, ASecondEditorIsToldTheBookIsHeld)
{
    const std::string path = authtest::WriteBook(env.dir + "/compartido.nxh", {"uno", "dos"});
    OpenWindowOn(path);
    ASSERT_TRUE(form->mainNXHset().HoldsEditLock());

    // The second editor is another process; its first box ends it with the
    // box's text on its standard error.
    QProcess second;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("TOME_MSGBOX_FAIL_UNANSWERED", "1");
    e.insert("TOME_CONFIG_DIR", env.dir + "/second_config");
    second.setProcessEnvironment(e);
    second.start(QStringLiteral(TOMESCRIBE_PATH), {QString::fromStdString(path)});
    const bool ended = second.waitForFinished(30000);
    if (!ended) {
        second.kill();
        second.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "the second editor said nothing";
    const std::string err = second.readAllStandardError().toStdString();
    EXPECT_NE(err.find("Otro programa tiene abierto el libro " + path), std::string::npos) << err;
}
#endif

} // namespace changedBookFileTest
