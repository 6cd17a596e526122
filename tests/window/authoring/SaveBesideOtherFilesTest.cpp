// Archivo > Guardar and Guardar como where the book's file has neighbours
// and other shapes: a book whose name has a blank beside another book under
// the name made safe, a read-only book, a book reached through a symbolic
// link, and a book file only touched while open. No file the user did not
// name is replaced without a question, the user learns where the book now
// lives, and the saved book is read back from the disk.
#include "AuthoringWindow.h"

#include "book/uBookFileStream.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saveBesideOtherFilesTest {

using namespace authwin;
using tometest::ModalAnswer;

class SaveBesideOtherFilesTest : public AuthoringWindowTest {
protected:
    SaveBesideOtherFilesTest() : AuthoringWindowTest("savebeside") {}

    // Types at the end of the page shown: the book is changed.
    void TypeWord(const char* word)
    {
        ASSERT_NE(Box(), nullptr);
        Box()->setFocus();
        QTest::keyClick(Box(), Qt::Key_End);
        QTest::keyClicks(Box(), QString::fromUtf8(word));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->IsModified(); }, 5000))
            << "typing did not change the book; page: " << authtest::Texts(Box());
    }

    // Archivo > Guardar ebook/elibro (or Guardar como...), waiting until the command
    // ended.
    void Menu(const char* item)
    {
        const bool clicked = tometest::clickMenu(form.get(), {"Archivo", item});
        if (!clicked) {
            QStringList seen;
            for (QAction* a : form->findChildren<QAction*>())
                if (a->text().contains(QStringLiteral("Guardar")) || a->text().contains(QStringLiteral("Archivo")))
                    seen << a->text() + (a->isEnabled() ? "" : " (off)") + (a->isVisible() ? "" : " (hidden)");
            FAIL() << "Archivo > " << item << " not chosen; entries: " << seen.join(", ").toStdString()
                   << "; popup open: " << (QApplication::activePopupWidget() != nullptr);
        }
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QString Dir() const { return env.dir; }
    std::string DirS() const { return authtest::S(env.dir); }
};

// The text of the first page of a book file read anew from the disk.
std::string FirstPage(const std::string& file)
{
    TNXHset book;
    if (!book.SetNXHFileName(file) || book.ObjectCount(0) == 0)
        return "(not loaded)";
    return book.FindObject(0, 0)->ReadDataBytes();
}

bool Holds(const std::string& page, const std::string& word)
{
    return page.find(word) != std::string::npos;
}

// Every message box, its text kept, answered with the button given.
struct TBoxesSaying {
    TBoxesSaying(const QString& words, QMessageBox::StandardButton button)
        : answer(tometest::messageBoxSaying(words), [this, button](QWidget* w) {
              if (auto* box = qobject_cast<QMessageBox*>(w))
                  texts.push_back(box->text().toStdString());
              tometest::clickBoxButton(w, button);
          })
    {
    }
    std::vector<std::string> texts;
    ModalAnswer answer;
};

// Answers the save dialog with a name, or cancels it.
void AnswerSaveDialog(QWidget* w, const QString& name)
{
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog)
        return;
    QTimer::singleShot(20000, dialog, [dialog] { dialog->reject(); });
    if (name.isEmpty()) {
        dialog->reject();
        return;
    }
    tometest::answerFileDialog(w, name);
}

TEST_F(SaveBesideOtherFilesTest, ANameMadeSafeNeverReplacesAnotherBookUnasked)
{
    const std::string mine = authtest::WriteBook(Dir() + "/Mi libro.nxh", {"mi libro"});
    const std::string other = authtest::WriteBook(Dir() + "/Mi_libro.nxh", {"otro libro ajeno"});
    const QByteArray otherBytes = tometest::readFile(QString::fromStdString(other));
    OpenWindowOn(mine);
    TypeWord(" primera");

    // Guardar: the question names the other file; No leads to Guardar
    // como, which is cancelled: nothing is written.
    {
        TBoxesSaying question(QStringLiteral("ya existe un archivo con ese nombre"), QMessageBox::No);
        bool dialogShown = false;
        ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) {
            dialogShown = true;
            AnswerSaveDialog(w, QString());
        });
        Menu("Guardar ebook/elibro");
        ASSERT_TRUE(tometest::waitUntil([&] { return question.answer.answered(); }, 10000))
            << "Guardar asked nothing before replacing " << other;
        EXPECT_NE(question.texts.front().find(other), std::string::npos) << question.texts.front();
        tometest::waitUntil([&] { return save.answered(); }, 10000);
        EXPECT_TRUE(dialogShown) << "No did not lead to Guardar como";
    }
    EXPECT_EQ(tometest::readFile(QString::fromStdString(other)), otherBytes);
    EXPECT_FALSE(QFile::exists(Dir() + "/Mi_libro.bak"));
    EXPECT_TRUE(form->IsModified());

    // Cancel leaves it too.
    {
        TBoxesSaying question(QStringLiteral("ya existe un archivo con ese nombre"), QMessageBox::Cancel);
        Menu("Guardar ebook/elibro");
        ASSERT_TRUE(tometest::waitUntil([&] { return question.answer.answered(); }, 10000));
    }
    EXPECT_EQ(tometest::readFile(QString::fromStdString(other)), otherBytes);

    // Yes replaces it knowingly; the user is told where the book lives.
    {
        TBoxesSaying question(QStringLiteral("ya existe un archivo con ese nombre"), QMessageBox::Yes);
        TBoxesSaying told(QStringLiteral("El libro se guard"), QMessageBox::Ok);
        Menu("Guardar ebook/elibro");
        ASSERT_TRUE(tometest::waitUntil([&] { return told.answer.answered(); }, 10000)) << "nobody said where";
        EXPECT_NE(told.texts.front().find(other), std::string::npos) << told.texts.front();
        EXPECT_NE(told.texts.front().find(mine + " queda como estaba"), std::string::npos) << told.texts.front();
    }
    EXPECT_EQ(form->CurrentFileName(), other);
    EXPECT_TRUE(Holds(FirstPage(other), "mi libro primera")) << FirstPage(other);
    EXPECT_EQ(FirstPage(mine), "<Z S0 >mi libro" + std::string(1, '\0'));

    // Guardar como "Otro libro.nxh" beside an existing "Otro_libro.nxh".
    const std::string third = authtest::WriteBook(Dir() + "/Otro_libro.nxh", {"tercer libro"});
    const QByteArray thirdBytes = tometest::readFile(QString::fromStdString(third));
    TypeWord(" segunda");
    {
        ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) {
            AnswerSaveDialog(w, Dir() + "/Otro libro.nxh");
        });
        TBoxesSaying question(QStringLiteral("ya existe un archivo con ese nombre"), QMessageBox::Cancel);
        Menu("Guardar como...");
        ASSERT_TRUE(tometest::waitUntil([&] { return question.answer.answered(); }, 10000))
            << "Guardar como asked nothing before replacing " << third;
    }
    EXPECT_EQ(tometest::readFile(QString::fromStdString(third)), thirdBytes);
    EXPECT_EQ(form->CurrentFileName(), other);
}

TEST_F(SaveBesideOtherFilesTest, AReadOnlyBookIsKeptAndGuardarComoSavesTheWork)
{
    const std::string book = authtest::WriteBook(Dir() + "/fijo.nxh", {"libro fijo"});
    ASSERT_EQ(::chmod(book.c_str(), 0444), 0);
    const QByteArray before = tometest::readFile(QString::fromStdString(book));
    OpenWindowOn(book);
    TypeWord(" cambio");

    const std::string copy = DirS() + "/copia.nxh";
    TBoxesSaying question(QStringLiteral("lectura"), QMessageBox::Yes);
    ModalAnswer save(tometest::fileDialog(),
                     [&](QWidget* w) { AnswerSaveDialog(w, QString::fromStdString(copy)); });
    Menu("Guardar ebook/elibro");
    ASSERT_TRUE(tometest::waitUntil([&] { return question.answer.answered() && save.answered(); }, 10000))
        << "question: " << question.answer.answered() << ", Guardar como: " << save.answered();
    EXPECT_NE(question.texts.front().find(book), std::string::npos) << question.texts.front();
    tometest::waitUntil([&] { return form->CurrentFileName() == copy; }, 10000);

    EXPECT_EQ(tometest::readFile(QString::fromStdString(book)), before);
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(Holds(FirstPage(copy), "libro fijo cambio")) << FirstPage(copy);
    ::chmod(book.c_str(), 0644);
}

TEST_F(SaveBesideOtherFilesTest, ALinkedBookSavesIntoTheFileTheLinkLeadsTo)
{
    const std::string real = authtest::WriteBook(Dir() + "/real.nxh", {"por enlace"});
    const std::string link = DirS() + "/enlace.nxh";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    OpenWindowOn(link);
    TypeWord(" guardado");
    Menu("Guardar ebook/elibro");
    tometest::waitUntil([&] { return !form->IsModified(); }, 10000);
    ASSERT_TRUE(form->SaveSucceeded());

    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a plain file";
    EXPECT_TRUE(Holds(FirstPage(real), "por enlace guardado")) << FirstPage(real);
}

TEST_F(SaveBesideOtherFilesTest, ATouchedBookIsNoChangedBook)
{
    std::vector<int32_t> pages;
    const std::string book = authtest::WriteBook(Dir() + "/tocado.nxh", {"uno", "dos", "tres"}, &pages);
    OpenWindowOn(book);
    if (auto* file = dynamic_cast<TBookFileStream*>(form->mainNXHset().BookFileStream()))
        file->WaitForDigest();
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, book.c_str(), times, 0), 0);

    // Any box at all is wrong here.
    TBoxesSaying any(QString(), QMessageBox::No);
    form->Editor()->SetMainPageNumber(pages[1]);
    QCoreApplication::processEvents();
    TypeWord(" mas");
    Menu("Guardar ebook/elibro");
    tometest::waitUntil([&] { return !form->IsModified() || any.answer.answered(); }, 10000);
    EXPECT_TRUE(any.texts.empty()) << any.texts.front();
    EXPECT_TRUE(form->SaveSucceeded());
    TNXHset saved;
    ASSERT_TRUE(saved.SetNXHFileName(book));
    EXPECT_TRUE(Holds(saved.FindObject(0, pages[1])->ReadDataBytes(), "dos mas"));
}

} // namespace saveBesideOtherFilesTest
