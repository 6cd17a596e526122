// Book files under names the file system allows and the toolkit reads
// otherwise: bytes that are not UTF-8, a line break. Each opens from the
// command line, is saved under itself by Guardar and Guardar como and is
// read back after a new start, its chapter tree whole; a name that leads
// nowhere is told before another book takes its place. A book touched over
// and over while it opens has not changed.
#include "AuthoringWindow.h"
#include "BoxesAnswered.h"

#include "book/uNXHorderedTree.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace namesOnDiskTest {

using namespace authwin;
using tometest::ModalAnswer;

class NamesOnDiskTest : public AuthoringWindowTest {
protected:
    NamesOnDiskTest() : AuthoringWindowTest("namesondisk") {}

    // The program started on a command line that names the file, as its
    // entry hands the bytes to the window.
    void StartOn(const std::string& named)
    {
        WriteOption("demoShown", "1");
        file = named;
        form = std::make_unique<TMainForm>(std::vector<std::string>{named});
        form->resize(900, 650);
        ASSERT_TRUE(tometest::showAndActivate(form.get())) << "the main window was not shown active";
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Ends the program's window as File > Exit does, answering No to any
    // question.
    void Stop()
    {
        ModalAnswer question(tometest::messageBoxSaying("guardar los cambios"),
                             [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::No); });
        form.reset();
    }

    void TypeWord(const char* word)
    {
        ASSERT_NE(Box(), nullptr);
        Box()->setFocus();
        QTest::keyClick(Box(), Qt::Key_End);
        QTest::keyClicks(Box(), QString::fromUtf8(word));
        ASSERT_TRUE(tometest::waitUntil([&] { return form->IsModified(); }, 5000))
            << "typing did not change the book; page: " << authtest::Texts(Box());
    }

    void Menu(const char* item)
    {
        ASSERT_TRUE(tometest::clickMenu(form.get(), {"Archivo", item})) << "Archivo > " << item << " not chosen";
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    std::string DirS() const { return authtest::S(env.dir); }

    // The files of the test's folder, as bytes.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(DirS().c_str())) {
            while (const dirent* e = ::readdir(d))
                if (e->d_type == DT_REG)
                    names.emplace_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A book under a name given as bytes: made under a plain name, then moved.
std::string BookUnder(const QString& dir, const std::string& name, const std::vector<std::string>& texts)
{
    const std::string plain = authtest::WriteBook(dir + "/hecho.nxh", texts);
    const std::string path = authtest::S(dir) + "/" + name;
    EXPECT_EQ(::rename(plain.c_str(), path.c_str()), 0);
    QFile::remove(dir + "/hecho.tsp");
    return path;
}

// The first page's text of a book file read anew.
std::string FirstPage(const std::string& path)
{
    TNXHset book;
    if (!LoadBook(book, path) || book.ObjectCount(0) == 0)
        return "(not loaded)";
    return book.FindObject(0, 0)->ReadDataBytes();
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += "[" + t + "] ";
    return all;
}

bool Said(const std::vector<std::string>& texts, const std::string& words)
{
    for (const std::string& t : texts)
        if (t.find(words) != std::string::npos)
            return true;
    return false;
}

struct TName {
    const char* what;
    const char* name;
    // The name Guardar writes: the book's own, or the name made safe.
    const char* saved;
};

void PrintTo(const TName& n, std::ostream* out) { *out << n.what; }

const TName kNames[] = {
    {"NotUtf8", "libro_\xF1.nxh", "libro_\xF1.nxh"},
    {"LineBreak", "libro\nuno.nxh", "libro_uno.nxh"},
};

class NamesOnDiskNamesTest : public NamesOnDiskTest, public ::testing::WithParamInterface<TName> {};

// Opened from the command line, Guardar writes the file of that name (or,
// told, the name made safe) and no other; a new start reads it back with
// its chapter tree whole, and Guardar como, proposing the book's own name,
// saves it there again.
TEST_P(NamesOnDiskNamesTest, TheBookOpensAndSavesUnderItsOwnName)
{
    const std::string other = authtest::WriteBook(env.dir + "/ultimo.nxh", {"el ultimo libro usado"});
    WriteOption("LastFile", other);
    const std::string path = BookUnder(env.dir, GetParam().name, {"mi libro"});
    const std::string saved = DirS() + "/" + GetParam().saved;
    const std::vector<std::string> before = Files();
    const std::string page = "<Z S0 >mi libro";
    const std::string end(1, '\0');

    {
        tometest::TBoxesAnswered boxes;
        StartOn(path);
        ASSERT_EQ(form->mainNXHset().NXHFileName(), path)
            << "the window opened another book; told: " << Joined(boxes.texts);
        ASSERT_EQ(form->CurrentFileName(), path);
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(authtest::Texts(Box()), "mi libro|");
        TypeWord(" guardado");
        Menu("Guardar ebook/elibro");
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << Joined(boxes.texts);
        QCoreApplication::processEvents();
        if (saved == path) {
            EXPECT_TRUE(boxes.texts.empty()) << Joined(boxes.texts);
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u) << Joined(boxes.texts);
            EXPECT_NE(boxes.texts[0].find("se guard\xC3\xB3 como:"), std::string::npos) << boxes.texts[0];
            EXPECT_NE(boxes.texts[0].find(saved), std::string::npos) << boxes.texts[0];
            EXPECT_EQ(FirstPage(path), page + end) << "the file opened was written";
        }
        Stop();
    }
    EXPECT_EQ(FirstPage(saved), page + " guardado" + end);
    // Beside the book only its backup and its password file came.
    std::vector<std::string> now = Files();
    for (const std::string& name : before)
        now.erase(std::remove(now.begin(), now.end(), name), now.end());
    const std::string base = std::string(GetParam().saved).substr(0, std::string(GetParam().saved).size() - 4);
    for (const std::string& name : now)
        EXPECT_TRUE(name == base + ".nxh" || name == base + ".bak" || name == base + ".tsp") << "a file came: " << name;

    // A new start: the book as saved, its chapter tree read without a
    // fault, also after another Guardar.
    {
        tometest::TBoxesAnswered boxes;
        StartOn(saved);
        ASSERT_EQ(form->mainNXHset().NXHFileName(), saved) << Joined(boxes.texts);
        EXPECT_EQ(authtest::Texts(Box()), "mi libro guardado|");
        form->ShowChapterTree(true);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Said(boxes.texts, "nodes")) << Joined(boxes.texts);
        TypeWord(" otra vez");
        Menu("Guardar ebook/elibro");
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << Joined(boxes.texts);
        form->ShowChapterTree(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.texts.empty()) << Joined(boxes.texts);
        Stop();
    }

    // Guardar como: the dialog proposes the book's own name; taken as it
    // is shown, the book is saved onto its own file.
    {
        StartOn(saved);
        TypeWord(" como");
        QString proposed;
        ModalAnswer dialog(tometest::fileDialog(), [&](QWidget* w) {
            proposed = static_cast<QFileDialog*>(w)->selectedFiles().value(0);
            tometest::answerFileDialog(w, proposed);
        });
        // The dialog asks before it gives an existing file's name back.
        ModalAnswer replace(tometest::messageBoxSaying(QString::fromStdString(GetParam().saved)),
                            [](QWidget* w) { tometest::clickBoxButton(w, QMessageBox::Yes); });
        Menu("Guardar como...");
        ASSERT_TRUE(tometest::waitUntil([&] { return dialog.answered(); }, 10000)) << "no file dialog";
        ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000))
            << "proposed " << proposed.toStdString();
        EXPECT_EQ(form->CurrentFileName(), saved);
        Stop();
    }
    EXPECT_EQ(FirstPage(saved), page + " guardado otra vez como" + end);
    for (const std::string& name : Files())
        EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << "a file under the name as shown: " << name;
    EXPECT_EQ(FirstPage(other), "<Z S0 >el ultimo libro usado" + end);
}

INSTANTIATE_TEST_SUITE_P(Names, NamesOnDiskNamesTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<TName>& info) { return std::string(info.param.what); });

// A name on the command line that leads nowhere is told; the window then
// goes on as without a name.
TEST_F(NamesOnDiskTest, ANamedBookThatIsNotThereIsTold)
{
    const std::string other = authtest::WriteBook(env.dir + "/ultimo.nxh", {"el ultimo libro usado"});
    WriteOption("LastFile", other);
    const std::string missing = DirS() + "/falta_\xF1.nxh";
    tometest::TBoxesAnswered boxes;
    StartOn(missing);
    ASSERT_TRUE(tometest::waitUntil([&] { return !boxes.texts.empty(); }, 5000)) << "nothing was told";
    // The box shows the name as the toolkit reads it.
    EXPECT_EQ(boxes.texts.front(), QString::fromStdString("No se encontr\xC3\xB3 el archivo: " + missing).toStdString())
        << Joined(boxes.texts);
    EXPECT_EQ(form->mainNXHset().NXHFileName(), other) << "not the last book used";
    EXPECT_FALSE(platform::pathExists(missing));
}

// Sets the file's times again and again, each time other ones, while it
// lives: another program touching the file.
class TToucher {
public:
    explicit TToucher(std::string path)
        : m_path(std::move(path)), m_thread([this] {
              for (long i = 1; !m_stop; ++i) {
                  const timespec times[2] = {{2000000 + i, 0}, {2000000 + i, 0}};
                  ::utimensat(AT_FDCWD, m_path.c_str(), times, 0);
                  m_touches = i;
              }
          })
    {
        while (m_touches == 0)
            std::this_thread::yield();
    }
    ~TToucher()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_touches{0};
    std::thread m_thread;
};

TEST_F(NamesOnDiskTest, ABookTouchedWhileItOpensIsNotTakenForAChangedOne)
{
    std::vector<int32_t> pages;
    const std::string path = authtest::WriteBook(env.dir + "/tocado.nxh", {"uno", "dos", "tres"}, &pages);
    tometest::TBoxesAnswered boxes;
    {
        TToucher toucher(path);
        StartOn(path);
        ASSERT_EQ(form->mainNXHset().NXHFileName(), path) << Joined(boxes.texts);
        form->Editor()->SetMainPageNumber(pages[1]);
        QCoreApplication::processEvents();
    }
    form->Editor()->SetMainPageNumber(pages[2]);
    QCoreApplication::processEvents();
    EXPECT_EQ(authtest::Texts(Box()), "tres|");
    TypeWord(" cambiada");
    Menu("Guardar ebook/elibro");
    ASSERT_TRUE(tometest::waitUntil([&] { return !form->IsModified(); }, 10000)) << Joined(boxes.texts);
    EXPECT_TRUE(boxes.texts.empty()) << Joined(boxes.texts);
    Stop();
    TNXHset saved;
    ASSERT_TRUE(LoadBook(saved, path));
    EXPECT_EQ(saved.ObjectAt(0, pages[2])->ReadDataBytes(), "<Z S0 >tres cambiada" + std::string(1, '\0'));
}

#ifdef TOMESCRIBE_PATH
// Whether a process holds the file open (the same file on the disk,
// whatever name it was opened by).
bool HoldsOpen(qint64 pid, const std::string& file)
{
    struct stat wanted {};
    if (::stat(file.c_str(), &wanted) != 0)
        return false;
    bool found = false;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            struct stat st {};
            if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)
                && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
                found = true;
        }
        ::closedir(d);
    }
    return found;
}

// The program itself, started by a shell on a name that is not UTF-8:
// it opens that book, not the last one used.
TEST_F(NamesOnDiskTest, TheProgramOpensTheBookItsCommandLineNames)
{
    const std::string other = authtest::WriteBook(env.dir + "/ultimo.nxh", {"el ultimo libro usado"});
    const std::string path = BookUnder(env.dir, "libro_\xF1.nxh", {"mi libro"});
    WriteOption("LastFile", other);
    WriteOption("demoShown", "1");
    QProcess program;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("TOME_MSGBOX_FAIL_UNANSWERED", "1");
    program.setProcessEnvironment(e);
    program.setWorkingDirectory(env.dir);
    // The shell makes the byte that the toolkit's strings cannot carry.
    program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                              QStringLiteral("exec \"$0\" \"$(printf 'libro_\\361.nxh')\""),
                                              QStringLiteral(TOMESCRIBE_PATH)});
    ASSERT_TRUE(program.waitForStarted(30000));
    bool mine = false;
    bool last = false;
    tometest::waitUntil(
        [&] {
            mine = HoldsOpen(program.processId(), path);
            last = HoldsOpen(program.processId(), other);
            return mine || last || program.state() == QProcess::NotRunning;
        },
        30000);
    const bool ended = program.state() == QProcess::NotRunning;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(mine) << (last ? "the last book used was opened" : ended ? "the program ended" : "no book was opened")
                      << "; it said: " << program.readAllStandardError().toStdString();
    EXPECT_FALSE(last);
}
#endif

} // namespace namesOnDiskTest
