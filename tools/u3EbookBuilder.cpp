/*
 * Builds an e-book as one executable: a stub program, an 8-byte head and a zip archive with the
 * reader, the book and the licence. Build runs the steps in a fixed order: check the inputs, write
 * the licence, make the archive, join the parts, move the result into place. WriteLicence leaves
 * the path of the licence in m_licencePath for MakeArchive, and PutInPlace records the final name.
 * Work is done in a temporary folder, so a build that fails or is stopped leaves an existing
 * target as it was. Failures found here are raised as EEbookBuild.
 */
#include "tools/u3EbookBuilder.h"

#include "foundation/u3Utils_text.h"

#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "sfx/uSFXderzip.h"
#include "sfx/uSFXstub.h"
#include "tools/jbZip.h"
#include "tools/u3zip.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace ebook {

namespace {

QString EbookQs(const std::string& path) { return QString::fromStdString(path); }

bool EbookIsFile(const std::string& path) { return QFileInfo(EbookQs(path)).isFile(); }

// The path with its extension (after the file name's last dot) replaced.
std::string EbookWithExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a folder name or at the start of the file name begins no extension: with ".exe",
    // "/a.b/book" gives "/a.b/book.exe" and "/a/.book" gives "/a/.book.exe", while "/a/my.book"
    // gives "/a/my.exe".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

std::string EbookFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the final "/", so a name can be joined on directly; a bare file name gives an empty
// folder.
std::string EbookFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EbookWriteFile(const std::string& path, const std::string& bytes)
{
    QFile file(EbookQs(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                         static_cast<qint64>(bytes.size());
    // Flushed before success is reported, because an error may show only when the buffered bytes
    // are written.
    return file.flush() && written;
}

// Leaves bytes untouched when the file cannot be opened.
bool EbookReadFile(const std::string& path, std::string& bytes)
{
    QFile file(EbookQs(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

// Lowest byte first: 258 becomes 02 01 00 00.
void EbookPutLe32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string LicenceFirstLine(const std::string& showlic, const std::string& delonex, const std::string& bookFileName)
{
    // The name ends the first line of the licence, so a line break in it would spill into the
    // body.
    if (bookFileName.find_first_of("\r\n") != std::string::npos)
        throw EEbookBuild("El nombre del libro no puede tener saltos de línea: " + bookFileName);
    // With "0" and "1" the line is "v=", the reader's name, " /INITV " and the book; other values
    // choose "a=" and " /INIT ".
    return std::string(showlic == "0" ? "v=" : "a=") + kReaderName + (delonex == "1" ? " /INITV " : " /INIT ") +
           bookFileName;
}

std::string LoadLicenceTemplate(const std::string& userFolder, const std::string& utilsFolder)
{
    std::string text;
    // The user's own copy comes before the one supplied with the tools.
    if (!EbookReadFile(userFolder + kLicenceName, text) && !EbookReadFile(utilsFolder + kLicenceName, text))
        return {};
    text = CrLfLines(text);
    // The first line is dropped because each build writes its own; a text of a single line has no
    // body.
    const std::size_t end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 2);
}

std::string EbookUserFolder()
{
    return platform::withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) +
           "EbookUtils/";
}

TEbookBuilder::TEbookBuilder(TEbookPlan plan) : m_plan(std::move(plan)) {}

std::string TEbookBuilder::ArchiveName() const { return EbookWithExtension(m_plan.Target, ".zip"); }
std::string TEbookBuilder::TmpName() const { return EbookWithExtension(m_plan.Target, ".tmp"); }
std::string TEbookBuilder::ExecutableName() const { return EbookWithExtension(m_plan.Target, ".exe"); }

// Runs before anything is created, so a failure here leaves nothing behind.
void TEbookBuilder::Check() const
{
    const std::string stub = m_plan.UtilsFolder + kStubName;
    sfx::TZipFile stubFile;
    if (!stubFile.Open(stub))
        throw EEbookBuild("No se puede abrir el archivo " + stub);
    const uint64_t image = sfx::ExecutableImageSize(stubFile);
    // The file must end where its program image ends, because WriteExecutable puts the head
    // directly after it.
    if (image == 0 || image != stubFile.Size())
        throw EEbookBuild("El programa de cabecera no es válido: " + stub);
    const std::string reader = m_plan.UtilsFolder + kReaderName;
    if (!EbookIsFile(reader))
        throw EEbookBuild("No se puede abrir el archivo " + reader);
    const std::string licence = m_plan.UtilsFolder + kLicenceName;
    if (!EbookIsFile(licence) && !EbookIsFile(m_plan.UserFolder + kLicenceName))
        throw EEbookBuild("No se puede abrir el archivo " + licence);
    if (!EbookIsFile(m_plan.BookPath))
        throw EEbookBuild("No se puede abrir el archivo " + m_plan.BookPath);
    if (EbookFileName(m_plan.BookPath).find_first_of("\r\n") != std::string::npos)
        throw EEbookBuild("El nombre del libro no puede tener saltos de línea: " + m_plan.BookPath);
}

void TEbookBuilder::WriteLicence(const std::string& workFolder)
{
    const std::string text = CrLfLines(m_plan.FirstLine + "\r\n" + m_plan.LicenceBody);
    // Kept in the user's folder, where LoadLicenceTemplate looks first when given that folder; it
    // drops the first line, so the body comes back alone.
    m_licencePath = m_plan.UserFolder + kLicenceName;
    if (platform::makeFolderPath(m_plan.UserFolder) && EbookWriteFile(m_licencePath, text))
        return;
    if (OnWarning)
        OnWarning(kCannotCreate + m_licencePath);
    // The archive needs the licence all the same: the build's own copy.
    m_licencePath = workFolder + kLicenceName;
    if (!EbookWriteFile(m_licencePath, text))
        throw EEbookBuild(kCannotCreate + m_licencePath);
}

// False means that ZipFiles ended without finishing; the storing route either succeeds or throws.
bool TEbookBuilder::MakeArchive(const std::string& archive)
{
    const std::vector<std::string> files{m_plan.UtilsFolder + kReaderName, m_plan.BookPath, m_licencePath};
    if (m_plan.Compress) {
        try {
            return ZipFiles(archive, files) == TZipOutcome::Done;
        } catch (const EZipFailure& e) {
            throw EEbookBuild(MakingText(e.what(), archive, e.Cause(), true));
        }
    }
    TZip zip;
    zip.Overwrite = true;
    zip.StoreOnly = true;
    std::string problem;
    zip.OnError = [&problem](TZip*, const std::string& message) {
        // The first message is kept, as the later ones may only follow from it.
        if (problem.empty())
            problem = message;
    };
    if (OnProgress)
        zip.OnProgress = [this](TZip*, int16_t percent) { OnProgress(percent); };
    try {
        zip.Zip(archive, files, "");
    } catch (const std::exception& e) {
        // Read first, before another call can change errno.
        const int cause = errno;
        throw EEbookBuild(MakingText(e.what(), archive, cause));
    }
    // Zip skips a file it cannot open and carries on. Here that ends the build, since an e-book
    // needs all three files.
    if (!problem.empty())
        throw EEbookBuild(problem);
    return true;
}

void TEbookBuilder::WriteExecutable(const std::string& archive, const std::string& executable) const
{
    const std::string stubName = m_plan.UtilsFolder + kStubName;
    std::string stub;
    if (!EbookReadFile(stubName, stub))
        throw EEbookBuild("No se puede abrir el archivo " + stubName);
    try {
        TFileStream in(archive, TFileStream::fmOpenRead);
        // The length of the whole file, head included: a stub of 100000 bytes and an archive of
        // 5000000 give 5100008. It is stored in 32 bits, hence the limit below.
        const uint64_t total = stub.size() + 8 + static_cast<uint64_t>(in.Size());
        if (total > 0xFFFFFFFFu)
            throw EEbookBuild("El ebook pasaría de 4 GB: " + ExecutableName());
        std::string head;
        EbookPutLe32(head, static_cast<uint32_t>(total));
        EbookPutLe32(head, 0);
        TFileStream out(executable, TFileStream::fmCreate);
        out.WriteBuffer(stub.data(), static_cast<int64_t>(stub.size()));
        out.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
        std::vector<char> block(1 << 16);
        for (;;) {
            const int64_t got = in.Read(block.data(), static_cast<int64_t>(block.size()));
            if (got <= 0)
                break;
            out.WriteBuffer(block.data(), got);
        }
        // Catches an archive whose length changed during the copying.
        if (out.Size() != static_cast<int64_t>(total))
            throw EEbookBuild(kCannotCreate + ExecutableName());
        out.Flush();
    } catch (const EStreamError& e) {
        const int cause = errno;
        throw EEbookBuild(MakingText(e.what(), executable, cause));
    }
    // Adds the execute bits to those already there, and does so before the move, so the file is
    // ready to run once it has its final name.
    QFile::setPermissions(EbookQs(executable), QFile::permissions(EbookQs(executable)) | QFileDevice::ExeOwner |
                                                   QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                                   QFileDevice::ExeOther);
}

TEbookBuilder::TResult TEbookBuilder::PutInPlace(const std::string& executable)
{
    const std::string target = ExecutableName();
    if (platform::renameFile(executable, target) == 0) {
        platform::syncFolder(EbookFolderOf(target));
        m_resultName = target;
        return TResult::Built;
    }
    // The executable's name cannot be taken: the complete file goes beside
    // it under the ".tmp" name, never over a file that is already there.
    const std::string tmp = TmpName();
    // For "book.exe" the names tried are "book.tmp", then "book-1.tmp" up to "book-99.tmp". Only a
    // name already taken leads to the next; another error would hit the rest as well.
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = n == 0 ? tmp : EbookWithExtension(tmp, "") + "-" + std::to_string(n) + ".tmp";
        const int error = platform::moveNoReplace(executable, candidate);
        if (error == 0) {
            m_resultName = candidate;
            return TResult::BuiltAsTmp;
        }
        if (error != EEXIST)
            break;
    }
    throw EEbookBuild(kCannotCreate + target);
}

std::string TEbookBuilder::MakingText(const std::string& text, const std::string& workFile, int cause,
                                      bool anyText) const
{
    // The private folder and its files go with the build: a failure that
    // names one of them is the e-book's.
    if (!anyText && text.find(workFile) == std::string::npos)
        return text;
    // A known cause is told in the system's words alone. Otherwise the original text is kept with
    // the work path turned into the e-book's name; that name is shorter than the path and cannot
    // contain it, so the loop ends.
    std::string why = cause != 0 ? platform::fileErrorText(cause) : text;
    if (cause == 0)
        for (std::size_t at; (at = why.find(workFile)) != std::string::npos;)
            why.replace(at, workFile.size(), ExecutableName());
    return "No se puede crear el ebook " + ExecutableName() + ": " + why + ".";
}

TEbookBuilder::TResult TEbookBuilder::Build()
{
    Check();
    // Stays empty if the build now fails or is stopped.
    m_resultName.clear();
    // Everything the build makes lives in its own folder beside the target,
    // so that the finished file moves onto the target in one rename; the
    // folder and all in it go when the build ends.
    const std::string targetFolder = EbookFolderOf(ExecutableName());
    // For "/a/book.exe" the folder is "/a/.book-ebook-" plus six random characters. The object has
    // to live until PutInPlace has moved the executable out.
    QTemporaryDir work(EbookQs(targetFolder + "." + EbookFileName(EbookWithExtension(m_plan.Target, "")) +
                               "-ebook-XXXXXX"));
    if (!work.isValid())
        throw EEbookBuild(kCannotCreate + targetFolder);
    const std::string workFolder = platform::withSlash(work.path().toStdString());
    WriteLicence(workFolder);
    const std::string archive = workFolder + EbookFileName(ArchiveName());
    if (!MakeArchive(archive))
        return TResult::Stopped;
    const std::string executable = workFolder + EbookFileName(ExecutableName());
    WriteExecutable(archive, executable);
    return PutInPlace(executable);
}

} // namespace ebook
