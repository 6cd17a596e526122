// Archivo > Guardar and Guardar como where the book's file has neighbours
// and other shapes: a book whose name has a blank beside another book under
// the name made safe, a read-only book, a book reached through a symbolic
// link, and a book file only touched while open. No file the user did not
// name is replaced without a question, the user learns where the book now
// lives, and the saved book is read back from the disk.
#include "AuthoringWindow.h"

#include "book/uBookFileStream.h"
#include "dialogs/u3List.h"
#include "platform/FileFaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <QDir>
#include <QDirIterator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace saveBesideOtherFilesTest {

using namespace authwin;
using tometest::ModalAnswer;
namespace ff = platform::filefaults;

// The owner of other users' files, and the group of a shared folder.
constexpr uid_t kOtherUser = 1;
constexpr gid_t kSharedGroup = 100;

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

// Every message box, its text kept, answered with the first of the
// buttons given that it has.
struct TBoxesSaying {
    TBoxesSaying(const QString& words, QMessageBox::StandardButton button)
        : TBoxesSaying(words, std::vector<QMessageBox::StandardButton>{button})
    {
    }
    TBoxesSaying(const QString& words, std::vector<QMessageBox::StandardButton> buttons)
        : answer(tometest::messageBoxSaying(words), [this, buttons](QWidget* w) {
              auto* box = qobject_cast<QMessageBox*>(w);
              if (!box)
                  return;
              texts.push_back(box->text().toStdString());
              for (QMessageBox::StandardButton b : buttons)
                  if (box->button(b)) {
                      tometest::clickBoxButton(w, b);
                      return;
                  }
              box->reject();
          })
    {
    }
    std::vector<std::string> texts;
    ModalAnswer answer;
};

// Answers every message box that comes while it lives with the first of
// the buttons given that the box has, and closes the list of a failed
// save; keeps what each said.
class TEveryBox {
public:
    explicit TEveryBox(std::vector<QMessageBox::StandardButton> buttons) : m_buttons(std::move(buttons))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    std::vector<std::string> texts;

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        if (auto* list = qobject_cast<TFlistErr*>(modal)) {
            m_last = modal;
            texts.push_back("list: " + list->Errors().join(QStringLiteral(" / ")).toStdString());
            list->reject();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        m_last = modal;
        texts.push_back(box->text().toStdString());
        for (QMessageBox::StandardButton b : m_buttons)
            if (box->button(b)) {
                box->button(b)->click();
                return;
            }
        box->reject();
    }
    std::vector<QMessageBox::StandardButton> m_buttons;
    QTimer m_timer;
    QPointer<QWidget> m_last;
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


// What a folder holds: each entry's bytes, or where a link leads.
std::map<std::string, std::string> FolderState(const QString& dir)
{
    std::map<std::string, std::string> state;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        state[path.toStdString()] = info.isSymLink() ? "link to " + info.symLinkTarget().toStdString()
                                                     : tometest::readFile(path).toStdString();
    }
    return state;
}

// The entries that differ between two states of a folder, except `allowed`.
std::string ChangedBesides(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after, const std::set<std::string>& allowed)
{
    std::string changed;
    for (const auto& [path, bytes] : before) {
        if (allowed.count(path))
            continue;
        auto it = after.find(path);
        if (it == after.end())
            changed += path + " (gone) ";
        else if (it->second != bytes)
            changed += path + " (changed) ";
    }
    for (const auto& [path, bytes] : after)
        if (!before.count(path) && !allowed.count(path))
            changed += path + " (new) ";
    return changed;
}

// The file system's shapes of a book file, each crossed with the commands
// that read and write it: the open, Archivo > Guardar ebook/elibro and
// Guardar como.... In every cell no file the user did not name changes
// unasked, the saved book holds the word typed when read anew, and every
// box names the real cause.
TEST_F(SaveBesideOtherFilesTest, EveryShapeOfTheBookFileWithOpenGuardarAndGuardarComo)
{
    const bool administrator = ::geteuid() == 0;
    struct Shape {
        const char* what;
        // Lays out the folder; gives the name the user opens.
        std::function<std::string(const QString& dir)> make;
        // Done while the book is open (may be empty).
        std::function<void(const std::string& opened)> whileOpen;
        // Guardar: the words of the question it asks first (empty: none),
        // answered No; whether it then saves into the opened name.
        QString question;
        const char* questionNames; // the file the question names
        bool saves;
        // The file Guardar writes when it saves (empty: the opened name).
        std::function<std::string(const std::string& opened)> written;
        // Made only by the administrator (other users' files).
        bool needsAdministrator = false;
        // What an ordinary user meets here and the administrator does not,
        // set through the file-system seam just before the command.
        std::function<void(const QString& dir)> asUser = {};
        // Other names of the book's file (in the cell's folder): they
        // change with it.
        std::vector<std::string> otherNames = {};
        // The words of the only box a save that works may show (empty:
        // none), or of the reason a save that fails names.
        QString tells = {};
    };
    const std::vector<Shape> shapes = {
        {"blanks beside the safe name",
         [](const QString& dir) {
             authtest::WriteBook(dir + "/Su_libro.nxh", {"otro libro"});
             return authtest::WriteBook(dir + "/Su libro.nxh", {"portada"});
         },
         {}, QStringLiteral("ya existe un archivo con ese nombre"), "/Su_libro.nxh", false, {}},
        {"symbolic link",
         [](const QString& dir) {
             const std::string real = authtest::WriteBook(dir + "/real.nxh", {"portada"});
             const std::string link = authtest::S(dir) + "/enlace.nxh";
             EXPECT_EQ(::symlink(real.c_str(), link.c_str()), 0);
             return link;
         },
         {}, QString(), nullptr, true,
         [](const std::string& opened) {
             return QFileInfo(QString::fromStdString(opened)).symLinkTarget().toStdString();
         }},
        {"read-only file",
         [](const QString& dir) {
             const std::string book = authtest::WriteBook(dir + "/fijo.nxh", {"portada"});
             EXPECT_EQ(::chmod(book.c_str(), 0444), 0);
             return book;
         },
         {}, QStringLiteral("lectura"), "/fijo.nxh", false, {}},
        {"read-only folder holding a writable book",
         [](const QString& dir) {
             QDir().mkpath(dir + "/cerrada");
             const std::string book = authtest::WriteBook(dir + "/cerrada/libro.nxh", {"portada"});
             EXPECT_EQ(::chmod((authtest::S(dir) + "/cerrada").c_str(), 0555), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, false,
         [](const QString& dir) {
             // No new file there: neither a work file nor a backup.
             for (const char* made : {"/cerrada/thefile", "/cerrada/.libro", "/cerrada/libro.bak"}) {
                 ff::AddRule({ff::Op::Create, authtest::S(dir) + made, 0, -1, 0, EACCES});
                 ff::AddRule({ff::Op::Link, authtest::S(dir) + made, 0, -1, 0, EACCES});
                 ff::AddRule({ff::Op::Rename, authtest::S(dir) + made, 0, -1, 0, EACCES});
             }
             ff::AddRule({ff::Op::Rename, authtest::S(dir) + "/cerrada/libro.nxh", 0, -1, 0, EACCES});
         },
         {}, QStringLiteral("no permite crear archivos")},
        {"another user's file, saved by the administrator",
         [](const QString& dir) {
             const std::string book = authtest::WriteBook(dir + "/ajeno.nxh", {"portada"});
             EXPECT_EQ(::chown(book.c_str(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(::chmod(book.c_str(), 0640), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, true},
        {"another user's writable file, saved by an ordinary user",
         [](const QString& dir) {
             const std::string book = authtest::WriteBook(dir + "/ajeno.nxh", {"portada"});
             EXPECT_EQ(::chown(book.c_str(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(::chmod(book.c_str(), 0666), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, true, [](const QString& dir) { ff::FailOwner(authtest::S(dir)); }},
        {"group folder",
         [](const QString& dir) {
             QDir().mkpath(dir + "/grupo");
             const std::string folder = authtest::S(dir) + "/grupo";
             EXPECT_EQ(::chown(folder.c_str(), 0, kSharedGroup), 0);
             EXPECT_EQ(::chmod(folder.c_str(), 02775), 0);
             const std::string book = authtest::WriteBook(dir + "/grupo/comun.nxh", {"portada"});
             EXPECT_EQ(::chown(book.c_str(), kOtherUser, kSharedGroup), 0);
             EXPECT_EQ(::chmod(book.c_str(), 0664), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, true, [](const QString& dir) { ff::FailOwner(authtest::S(dir)); }},
        {"sticky shared folder",
         [](const QString& dir) {
             QDir().mkpath(dir + "/compartida");
             const std::string folder = authtest::S(dir) + "/compartida";
             EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
             const std::string book = authtest::WriteBook(dir + "/compartida/suyo.nxh", {"portada"});
             EXPECT_EQ(::chown(book.c_str(), kOtherUser, kOtherUser), 0);
             EXPECT_EQ(::chmod(book.c_str(), 0666), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, true,
         [](const QString& dir) {
             // Another user's file there can be neither given away nor
             // replaced nor removed.
             ff::FailOwner(authtest::S(dir));
             ff::FailRename(authtest::S(dir) + "/compartida/suyo.nxh", -1, EPERM);
             ff::AddRule({ff::Op::Remove, authtest::S(dir) + "/compartida/suyo.nxh", 0, -1, 0, EPERM});
         }},
        {"folder in the book's place",
         [](const QString& dir) { return authtest::WriteBook(dir + "/hueco.nxh", {"portada"}); },
         [](const std::string& opened) {
             ASSERT_TRUE(QFile::remove(QString::fromStdString(opened)));
             ASSERT_TRUE(QDir().mkpath(QString::fromStdString(opened)));
         },
         QString(), nullptr, false, {}, false, {}, {}, QStringLiteral("hay una carpeta con ese nombre")},
        {"touched",
         [](const QString& dir) { return authtest::WriteBook(dir + "/tocado.nxh", {"portada"}); },
         [](const std::string& opened) {
             struct stat st {};
             ASSERT_EQ(::stat(opened.c_str(), &st), 0);
             timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_sec -= 3600;
             ASSERT_EQ(::utimensat(AT_FDCWD, opened.c_str(), times, 0), 0);
         },
         QString(), nullptr, true, {}},
        {"hard link",
         [](const QString& dir) {
             const std::string book = authtest::WriteBook(dir + "/uno.nxh", {"portada"});
             EXPECT_EQ(::link(book.c_str(), (authtest::S(dir) + "/dos.nxh").c_str()), 0);
             return book;
         },
         {}, QString(), nullptr, true, {}, false, {}, {"/dos.nxh"}},
        {"255-byte name",
         [](const QString& dir) {
             std::string base;
             while (base.size() < 250)
                 base += "\xC3\xA9"; // é
             base += "x";
             return authtest::WriteBook(dir + "/" + QString::fromStdString(base) + ".nxh", {"portada"});
         },
         {}, QString(), nullptr, true, {}},
        {"replaced by rename",
         [](const QString& dir) { return authtest::WriteBook(dir + "/cambiado.nxh", {"portada"}); },
         [](const std::string& opened) {
             const QString fresh = QString::fromStdString(opened) + ".nuevo";
             authtest::WriteBook(fresh, {"de otro programa"});
             ASSERT_EQ(::rename(fresh.toLocal8Bit().constData(), opened.c_str()), 0);
         },
         QStringLiteral("cambi\u00f3 en el disco"), "/cambiado.nxh", false, {}},
    };
    enum class Command { Guardar, GuardarComo };
    int cell = 0;
    for (const Shape& shape : shapes)
        for (Command command : {Command::Guardar, Command::GuardarComo}) {
            const bool como = command == Command::GuardarComo;
            SCOPED_TRACE(std::string(shape.what) + (como ? ", Guardar como" : ", Guardar"));
            if (shape.needsAdministrator && !administrator) {
                std::printf("[ skipped ] %s: only the administrator makes other users' files\n", shape.what);
                continue;
            }
            const QString dir = Dir() + "/celda" + QString::number(++cell);
            QDir().mkpath(dir);
            const std::string opened = shape.make(dir);
            form.reset();
            std::vector<std::string> boxTexts;
            // Open: the cover is shown, and nothing is told.
            {
                TBoxesSaying any(QString(), QMessageBox::No);
                OpenWindowOn(opened);
                ASSERT_EQ(authtest::Texts(Box()), "portada|");
                EXPECT_TRUE(any.texts.empty()) << any.texts.front();
            }
            if (auto* file = dynamic_cast<TBookFileStream*>(form->mainNXHset().BookFileStream()))
                file->WaitForDigest();
            if (shape.whileOpen)
                shape.whileOpen(opened);
            TypeWord(" palabra");
            const std::map<std::string, std::string> before = FolderState(dir);
            struct stat was {};
            const bool wasFile = ::stat(opened.c_str(), &was) == 0 && S_ISREG(was.st_mode);

            const std::string copy = authtest::S(dir) + "/copia_nueva.nxh";
            TEveryBox boxes({QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok});
            ModalAnswer save(tometest::fileDialog(), [&](QWidget* w) {
                AnswerSaveDialog(w, QString::fromStdString(authtest::S(dir) + "/copia nueva.nxh"));
            });
            {
                ff::Scope faults;
                if (shape.asUser)
                    shape.asUser(dir);
                Menu(como ? "Guardar como..." : "Guardar ebook/elibro");
                tometest::waitUntil([&] { return !form->IsModified() || !boxes.texts.empty(); }, 10000);
                if (como)
                    tometest::waitUntil([&] { return save.answered() && !boxes.texts.empty(); }, 10000);
                // A failed save's list, then the offer of another name.
                if (!como && !shape.saves && shape.question.isEmpty() && !shape.tells.isEmpty())
                    tometest::waitUntil([&] { return boxes.texts.size() >= 2; }, 10000);
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
            }
            const std::map<std::string, std::string> after = FolderState(dir);
            const std::string allBoxes = [&] {
                std::string t;
                for (const std::string& b : boxes.texts)
                    t += "[" + b + "] ";
                return t;
            }();

            std::set<std::string> allowed;
            std::string target;
            bool saved = false;
            if (como) {
                // Into the new name (made safe: the user is told so), unless
                // the folder may not be written.
                target = copy;
                saved = true;
                allowed = {copy};
                EXPECT_EQ(form->SaveSucceeded(), saved) << allBoxes;
                if (saved) {
                    ASSERT_FALSE(boxes.texts.empty());
                    EXPECT_NE(boxes.texts.back().find(copy), std::string::npos) << allBoxes;
                }
            } else if (!shape.question.isEmpty()) {
                // Asked first, answered No: nothing at all is written.
                ASSERT_FALSE(boxes.texts.empty()) << "Guardar asked nothing";
                const std::string& question = boxes.texts.back();
                EXPECT_TRUE(QString::fromStdString(question).contains(shape.question)) << allBoxes;
                EXPECT_NE(question.find(authtest::S(dir) + shape.questionNames), std::string::npos) << allBoxes;
                EXPECT_TRUE(form->IsModified());
            } else {
                saved = shape.saves;
                target = shape.written ? shape.written(opened) : opened;
                allowed = {target, target.substr(0, target.rfind('.')) + ".bak"};
                for (const std::string& other : shape.otherNames)
                    allowed.insert(authtest::S(dir) + other);
                EXPECT_EQ(form->SaveSucceeded(), saved) << allBoxes;
                if (saved) {
                    // None, or the one box the shape gives a reason for.
                    for (const std::string& box : boxes.texts)
                        EXPECT_TRUE(!shape.tells.isEmpty() && QString::fromStdString(box).contains(shape.tells))
                            << allBoxes;
                    // The book is still the file it was: owner, group, mode.
                    struct stat now {};
                    ASSERT_EQ(::stat(target.c_str(), &now), 0);
                    if (wasFile && target == opened) {
                        EXPECT_EQ(now.st_uid, was.st_uid);
                        EXPECT_EQ(now.st_gid, was.st_gid);
                        EXPECT_EQ(now.st_mode & 07777, was.st_mode & 07777);
                        if (shape.asUser || !shape.otherNames.empty()) {
                            EXPECT_EQ(now.st_ino, was.st_ino) << "the file was replaced";
                        }
                    }
                    for (const std::string& other : shape.otherNames)
                        EXPECT_TRUE(Holds(FirstPage(authtest::S(dir) + other), "portada palabra"))
                            << other << " is no longer a name of the book";
                } else {
                    // The real cause, then Guardar como offered; the book
                    // stays the program's, changed.
                    const QString reason = shape.tells.isEmpty() ? QStringLiteral("no puede crear") : shape.tells;
                    EXPECT_TRUE(QString::fromStdString(allBoxes).contains(reason)) << allBoxes;
                    if (!shape.tells.isEmpty()) {
                        EXPECT_NE(allBoxes.find("con otro nombre"), std::string::npos) << allBoxes;
                    }
                    EXPECT_TRUE(form->IsModified());
                    EXPECT_EQ(authtest::Texts(Box()), "portada palabra|");
                }
                EXPECT_EQ(allBoxes.find("usar el documento"), std::string::npos) << allBoxes;
            }
            EXPECT_EQ(ChangedBesides(before, after, allowed), "");
            if (saved) {
                EXPECT_TRUE(Holds(FirstPage(target), "portada palabra")) << FirstPage(target);
                if (!como && form->mainNXHset().KeepBackup && shape.tells.isEmpty()) {
                    const std::string bak = target.substr(0, target.rfind('.')) + ".bak";
                    EXPECT_TRUE(after.count(bak)) << "no backup beside " << target;
                }
                // Read back after a new start of the program.
                form.reset();
                {
                    TBoxesSaying any(QString(), QMessageBox::No);
                    OpenWindowOn(target);
                    EXPECT_EQ(authtest::Texts(Box()), "portada palabra|");
                    EXPECT_TRUE(any.texts.empty()) << any.texts.front();
                }
            }
            form.reset();
            ::chmod((authtest::S(dir) + "/cerrada").c_str(), 0755);
        }
}

} // namespace saveBesideOtherFilesTest
