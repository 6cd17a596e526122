#include "SfxTestUtil.h"

#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <random>

namespace sfxtest {

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

int RunTool(const QString& program, const QStringList& args, const QString& workDir, const QByteArray& stdinBytes,
        QByteArray* out)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!stdinBytes.isEmpty())
        p.write(stdinBytes);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string MixedBytes(size_t size, unsigned seed)
{
    static const char* words[] = {"el ",    "libro ",   "de ",  "la ",     "página ", "enlace ", "ventana ",
                                  "texto ", "imagen ", "y ",   "que ",    "con ",    "para ",   "una ",
                                  "\r\n",   "capítulo ", "lectura ", "tomo ", "índice ", "nota "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(size);
    while (s.size() < size) {
        const unsigned kind = rng() % 4;
        const size_t run = 500 + rng() % 6000;
        if (kind <= 1) { // text
            const size_t end = std::min(size, s.size() + run);
            while (s.size() < end)
                s += words[rng() % (sizeof words / sizeof *words)];
        } else if (kind == 2) { // a picture: smooth rows with a little noise
            const unsigned w = 64 + rng() % 200;
            for (size_t i = 0; i < run && s.size() < size; ++i)
                s += static_cast<char>(((i % w) * 3 + (i / w) * 2 + (rng() % 4)) & 0xFF);
        } else { // compressed picture data
            for (size_t i = 0; i < run && s.size() < size; ++i)
                s += static_cast<char>(rng() & 0xFF);
        }
    }
    s.resize(size);
    return s;
}

std::string ReadAll(const QString& path)
{
    const QByteArray b = tometest::readFile(path);
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void WriteAll(const QString& path, const std::string& bytes)
{
    tometest::writeFile(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QStringList ListFiles(const QString& folder)
{
    QStringList list;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        list << QDir(folder).relativeFilePath(it.next());
    list.sort();
    return list;
}

} // namespace sfxtest
