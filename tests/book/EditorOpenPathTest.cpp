// The editor program given a path that is not a book file: it says so at
// once instead of waiting on a pipe or calling a folder missing.
#include "TestEnv.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace editorOpenPathTest {

#ifdef TOMESCRIBE_PATH
namespace {

struct EditorRun {
    bool finished = false;
    std::string err;
};

// Runs the editor on a path with no one to answer its boxes: the first box
// ends the program with its text on the standard error.
EditorRun RunEditor(const QString& path)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TOME_CONFIG_DIR", tometest::newScratchSubdir("editor_config"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TOMESCRIBE_PATH), {path});
    EditorRun r;
    r.finished = p.waitForFinished(30000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.err = p.readAllStandardError().toStdString();
    return r;
}

} // namespace

TEST(EditorOpenPath, PipeAndFolderAreNamedAtOnce)
{
    const QString dir = tometest::newScratchSubdir("editor_paths");
    const QString fifo = dir + "/tubo.nxh";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString folder = dir + "/carpeta.nxh";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {fifo, folder}) {
        SCOPED_TRACE(path.toStdString());
        const EditorRun r = RunEditor(path);
        ASSERT_TRUE(r.finished) << "the editor waited on the path";
        EXPECT_NE(r.err.find(path.toStdString() + " no es un archivo"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no existe"), std::string::npos) << r.err;
    }
}
#endif

} // namespace editorOpenPathTest
