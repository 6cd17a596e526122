/*
 * Reads the zip archive that follows the program's own executable image, once to list it and once
 * to install it. OpenOwnFile comes first, because it fixes where the archive starts. A listing
 * pass of ProcessArchive then fills the marks, and SetAllMarks sets them before the install pass.
 * Installing clears the mark of an entry once it is written or deliberately kept, so a mark still
 * set at the end stands for an entry that failed. The listing pass also shows the licence, whose
 * first line can set the command to start and the overwrite mode.
 */
#include "uSFXstub.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sfx {

namespace {

const char* const kCaptionError = "Error";
// In bytes. It bounds both the extraction of the licence and the reading back of the copy, so a
// longer licence is cut at this length.
constexpr size_t kMaxLicence = 20000;

// Reads little-endian whatever the byte order of the machine. Each byte is widened before its
// shift, so a high bit in p[3] cannot overflow a signed int. The bytes 01 02 00 00 give 513.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The file-name part: after the last "/".
std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes one slash, so that callers can add their own separator. A lone "/" is kept, or the root
// folder would become an empty name.
std::string WithoutTrailingSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Joins the first count parts: {"a", "b", "c"} with 2 gives "a/b", and 0 gives an empty string.
// Callers pass size() - 1 to get the folder without the file name.
std::string JoinParts(const std::vector<std::string>& parts, size_t count)
{
    std::string s;
    for (size_t i = 0; i < count && i < parts.size(); ++i)
        s += (i ? "/" : "") + parts[i];
    return s;
}

} // namespace

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// ------------------------------------------------------------ own image

uint64_t ExecutableImageSize(const TZipFile& file)
{
    uint8_t h[64];
    // Byte 5 is the byte order; only little-endian images are accepted, since the readers below
    // assume it.
    if (file.ReadAt(0, h, 64) != 64 || std::memcmp(h, "\x7f" "ELF", 4) != 0 || h[5] != 1)
        return 0;
    // Byte 4 is the class: 2 for 64-bit and 1 for 32-bit. It decides the offset and width of the
    // fields read below.
    const bool is64 = h[4] == 2;
    if (!is64 && h[4] != 1)
        return 0;
    auto get16 = [](const uint8_t* p) { return uint64_t(p[0] | p[1] << 8); };
    auto get64 = [](const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; };
    auto word = [&](const uint8_t* p) { return is64 ? get64(p) : uint64_t(Get32(p)); };
    const uint64_t phoff = word(is64 ? h + 32 : h + 28);
    const uint64_t shoff = word(is64 ? h + 40 : h + 32);
    const uint64_t ehsize = get16(is64 ? h + 52 : h + 40);
    const uint64_t phentsize = get16(is64 ? h + 54 : h + 42), phnum = get16(is64 ? h + 56 : h + 44);
    const uint64_t shentsize = get16(is64 ? h + 58 : h + 46), shnum = get16(is64 ? h + 60 : h + 48);
    const uint64_t fileSize = file.Size();
    // The furthest offset in use so far. For a 64-bit image with 13 program headers of 56 bytes at
    // offset 64, the table raises it from 64 to 792; segments and sections can then raise it
    // further.
    uint64_t end = ehsize;
    if (phnum) {
        end = std::max(end, phoff + phnum * phentsize);
        std::vector<uint8_t> ph(phnum * phentsize);
        // An entry shorter than the standard structure would let the fixed field offsets below
        // read past its end.
        if (phentsize < (is64 ? 56u : 32u) || file.ReadAt(phoff, ph.data(), ph.size()) != ph.size())
            return 0;
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint8_t* p = ph.data() + i * phentsize;
            const uint64_t off = is64 ? get64(p + 8) : Get32(p + 4);
            const uint64_t filesz = is64 ? get64(p + 32) : Get32(p + 16);
            end = std::max(end, off + filesz);
        }
    }
    if (shnum) {
        end = std::max(end, shoff + shnum * shentsize);
        std::vector<uint8_t> sh(shnum * shentsize);
        if (shentsize < (is64 ? 64u : 40u) || file.ReadAt(shoff, sh.data(), sh.size()) != sh.size())
            return 0;
        for (uint64_t i = 0; i < shnum; ++i) {
            const uint8_t* s = sh.data() + i * shentsize;
            const uint32_t type = Get32(s + 4);
            if (type == 8) // NOBITS: takes no room in the file
                continue;
            const uint64_t off = is64 ? get64(s + 24) : Get32(s + 16);
            const uint64_t size = is64 ? get64(s + 32) : Get32(s + 20);
            end = std::max(end, off + size);
        }
    }
    // An image that claims more bytes than the file holds was cut short. It counts as no image, so
    // no archive start is derived from it.
    return end <= fileSize ? end : 0;
}

// ----------------------------------------------------------------- stub

TSFXStub::TSFXStub()
{
    MakeCrcTable();
}

// Defined here because the header only declares QTemporaryDir, and the unique_ptr needs the whole
// type to delete it.
TSFXStub::~TSFXStub() = default;

// True means only that the file was opened. When no image is recognised the start stays 0, and
// ProcessArchive reports the missing archive.
bool TSFXStub::OpenOwnFile(const std::string& path, uint64_t archiveStart)
{
    m_ownPath = path;
    if (!m_own.Open(path))
        return false;
    if (archiveStart) {
        m_archiveStart = archiveStart;
    } else {
        // The 8 bytes between image and archive begin with the size field that ProcessArchive
        // checks. An image of 100000 bytes puts that field at 100000 and the archive at 100008.
        const uint64_t image = ExecutableImageSize(m_own);
        m_archiveStart = image ? image + 8 : 0;
    }
    return true;
}

// Must run between the listing and the install pass: ListingEntry adds the marks unset, and an
// unset mark cannot report an entry that failed.
void TSFXStub::SetAllMarks()
{
    for (auto& m : m_marks)
        m.second = true;
}

// Clears just the first mark still set under this name, so two entries with the same name need two
// calls, one for each. An unknown name changes nothing.
void TSFXStub::ClearMark(const std::string& name)
{
    for (auto& m : m_marks) {
        if (m.second && m.first == name) {
            m.second = false;
            return;
        }
    }
}

void TSFXStub::ProcessArchive(TStubWindow& window, bool listing)
{
    // Reset before the early returns below, so that an install pass that stops there does not keep
    // the success of an earlier one.
    if (!listing)
        m_installOk = false;
    // 1. The size field written by the builder.
    bool sizeShown = false;
    // The size field and a damaged walk can both lead here; the flag keeps it to one message in a
    // pass.
    auto sizeMessage = [&] {
        if (!sizeShown)
            window.MessageBox("Error en el tamaño del directorio. Repítase el download", kCaptionError);
        sizeShown = true;
    };
    if (m_archiveStart >= 8) {
        // The field may exceed the file size by up to 1023 bytes. With a file of 10000 bytes,
        // 11023 passes and 11024 brings the message. The pass goes on either way.
        uint8_t field[4];
        // A file too short to hold the field is cut short as well.
        if (m_own.ReadAt(m_archiveStart - 8, field, 4) != 4 || m_own.Size() + 1023 < Get32(field))
            sizeMessage();
    }
    // 2. The archive.
    if (m_archiveStart < 8 || m_archiveStart > m_own.Size()) {
        window.MessageBox("Error al encontrar el directorio adjunto", kCaptionError);
        return;
    }
    // The install pass must not clear the marks, since it works through those left by the listing.
    if (listing)
        m_marks.clear();
    TZipWalker walker(m_own, m_archiveStart);
    TZipEntry entry;
    bool found = false, completed = false, damaged = false, passwordFailed = false, endedAtOnce = false;
    for (;;) {
        const TZipWalker::TStep step = walker.Next(entry);
        if (step == TZipWalker::wsEnd) {
            completed = true;
            break;
        }
        if (step == TZipWalker::wsDamaged) {
            // Cut short or damaged: entries after this point are lost.
            damaged = true;
            break;
        }
        if (step == TZipWalker::wsEmptyName) {
            window.MessageBox("Error - nombre del archivo del directorio", kCaptionError);
            break;
        }
        if (step == TZipWalker::wsUnknownSize) {
            window.MessageBox("Error en el tamaño del archivo del directorio: " + entry.name, kCaptionError);
            break;
        }
        found = true;
        if (listing) {
            bool stop = false;
            ListingEntry(window, entry, stop);
            if (stop)
                break;
        } else {
            const TEntryOutcome outcome = InstallEntry(window, entry);
            // eoEndWalk sets neither flag, so the check of the marks after the loop reports the
            // entry that stopped the walk.
            passwordFailed = outcome == eoPasswordFailed;
            endedAtOnce = outcome == eoEndPass;
            if (outcome != eoNext)
                break;
        }
    }
    if (listing && !found) {
        window.MessageBox("No se puede leer el \"header\"", kCaptionError);
        return;
    }
    if (damaged)
        sizeMessage();
    if (listing)
        return;
    // InstallEntry has already shown its own message on this path, so none is added.
    if (endedAtOnce)
        return;
    if (passwordFailed) {
        window.MessageBox("Contraseña incorrecta", kCaptionError);
        window.SetStatus("Contraseña incorrecta");
        return;
    }
    bool anyMark = false;
    for (const auto& m : m_marks)
        anyMark = anyMark || m.second;
    if (anyMark) {
        window.MessageBox("Error CRC", kCaptionError);
        window.SetStatus("Error CRC");
    }
    // Both conditions are needed. The listing stops at the same damaged spot, so the entries
    // behind it have no mark to report them; only completed tells that they are missing.
    m_installOk = completed && !anyMark;
}

void TSFXStub::ListingEntry(TStubWindow& window, const TZipEntry& entry, bool& stop)
{
    // The mark is kept under the raw entry name, so ClearMark must be given that same name and not
    // the converted path.
    m_marks.emplace_back(entry.name, false);
    std::string unixName = entry.name;
    for (char& c : unixName)
        if (c == '\\')
            c = '/';
    // A search from position 0 only tests for a prefix: "docs\!!LICENCIA.txt" matches through its
    // file name "!!licencia.txt". Once a licence has been shown, later matches are only listed.
    if (LicenceShown || LowerAscii(FileNamePart(unixName)).rfind("!!licen", 0) != 0)
        return;
    // The licence copy goes into a folder private to this run.
    if (!m_tempDir) {
        m_tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tomesfx-XXXXXX");
        if (!m_tempDir->isValid()) {
            m_tempDir.reset();
            window.MessageBox(QDir::tempPath().toStdString(), "Error al cambiar de directorio");
            stop = true;
            return;
        }
    }
    std::vector<std::string> parts;
    if (!SplitEntryName(entry.name, parts)) {
        window.MessageBox("Error - nombre del archivo del directorio", kCaptionError);
        stop = true;
        return;
    }
    const std::string tempRoot = m_tempDir->path().toStdString();
    const std::string target = tempRoot + "/" + JoinParts(parts, parts.size());
    const TFolderHandle root = OpenFolder(tempRoot);
    TFolderHandle folder;
    if (!PrepareFolder(window, root, parts, tempRoot, folder)) {
        stop = true;
        return;
    }
    // Not looked at afterwards: a licence longer than kMaxLicence is written in part and never
    // sets it.
    bool crcOk = false;
    // Only the part of the licence that is shown is taken.
    if (!ExtractStubEntry(window, folder, parts.back(), target, entry, nullptr, false, kMaxLicence, crcOk)) {
        stop = true;
        return;
    }
    ShowLicence(window, target);
    LicenceShown = true;
    return;
}

// The entry's mark is cleared only where it was installed, its folder made, or the existing file
// deliberately kept. Each other way out leaves the mark set.
TSFXStub::TEntryOutcome TSFXStub::InstallEntry(TStubWindow& window, const TZipEntry& entry)
{
    // 1. The password.
    TZipKeys keys;
    if (entry.Encrypted()) {
        uint8_t header[12];
        if (entry.compressedSize < 12 || m_own.ReadAt(entry.dataPos, header, 12) != 12)
            return eoNext; // its mark stays: reported with the CRC errors
        // The last password is tried before asking, so entries that share one password prompt only
        // once. After that the user gets up to three tries. The keys left by a successful check go
        // on to ExtractStubEntry, which skips the same 12 header bytes.
        bool ok = !LastPassword.empty() &&
                  CheckPasswordHeader(header, entry.flags, LastPassword, entry.dosTime, entry.crc, keys);
        for (int tries = 0; !ok && tries < 3; ++tries) {
            LastPassword = window.AskPassword();
            ok = CheckPasswordHeader(header, entry.flags, LastPassword, entry.dosTime, entry.crc, keys);
        }
        if (!ok)
            return eoPasswordFailed;
    }
    // 2. The target, which never leaves the install folder.
    std::vector<std::string> parts;
    if (!SplitEntryName(entry.name, parts)) {
        window.MessageBox("Error - nombre del archivo del directorio", kCaptionError);
        return eoEndPass;
    }
    const std::string installDir = WithoutTrailingSlash(InstallDir);
    const std::string target = installDir + "/" + JoinParts(parts, parts.size());
    const TFolderHandle root = OpenFolder(installDir);
    const bool isFolder = entry.name.back() == '/' || entry.name.back() == '\\';
    if (isFolder) {
        // A folder entry of an everyday zip tool: the folder is made.
        TFolderHandle folder;
        // PrepareFolder leaves out the last part as a file name. The added "." takes that place,
        // so that for "a/b/" both a and b are made.
        std::vector<std::string> withDummy = parts;
        withDummy.push_back(".");
        if (!PrepareFolder(window, root, withDummy, installDir, folder))
            return eoEndWalk;
        ClearMark(entry.name);
        return eoNext;
    }
    // 3. The reading program named bare in the licence.
    const std::string finalName = parts.back();
    bool executable = false;
    if (!RunCommand.empty()) {
        const std::string program = RunCommand.substr(0, RunCommand.find(' '));
        executable = LowerAscii(finalName) == LowerAscii(FileNamePart(program));
    }
    // Matches only a command without arguments. With "lector" as command and "bin/LECTOR"
    // installed under "/home/u/tsc", the program becomes "/home/u/tsc/bin/LECTOR". RunCommand then
    // holds the full command, so a later entry of the same name no longer matches.
    if (!RunCommand.empty() && LowerAscii(finalName) == LowerAscii(RunCommand)) {
        const std::string folderPart = target.substr(0, target.size() - finalName.size() - 1);
        // File names differ in case on this system: start the file that was installed.
        m_runProgram = folderPart + "/" + finalName;
        m_runArgs = {"/INIT", "/SELF=" + m_ownPath};
        RunCommand = folderPart + "/" + RunCommand + " /INIT /SELF=" + m_ownPath;
    }
    // 4. An existing target.
    TFolderHandle folder = OpenSubFolders(root, parts, parts.size() - 1, false);
    // The folder was opened without creating it, so a question answered with no leaves no new
    // folders behind. A folder that is not there cannot hold an existing target.
    if (folder.IsOpen() && EntryExists(folder, finalName)) {
        if (OverwriteMode == 1) {
            ClearMark(entry.name);
            return eoNext;
        }
        if (OverwriteMode == 2) {
            ExistingName = finalName;
            bool dontAsk = false;
            FileExistAnswer = window.AskOverwrite(ExistingName, dontAsk);
            // The answer becomes the mode for the entries that follow: yes turns 2 into 0, no
            // turns it into 1.
            if (dontAsk)
                OverwriteMode = FileExistAnswer ? 0 : 1;
            if (!FileExistAnswer) {
                ClearMark(entry.name);
                return eoNext;
            }
        }
    } else if (!PrepareFolder(window, root, parts, installDir, folder)) {
        return eoEndWalk;
    }
    // 5. The data.
    bool crcOk = false;
    if (!ExtractStubEntry(window, folder, finalName, target, entry, entry.Encrypted() ? &keys : nullptr, executable,
                          UINT64_MAX, crcOk))
        return eoEndPass;
    // A failed write or checksum also returns true above. The walk then goes on to the next entry,
    // and the mark left set reports this one at the end.
    if (crcOk)
        ClearMark(entry.name);
    return eoNext;
}

bool TSFXStub::PrepareFolder(TStubWindow& window, const TFolderHandle& root, const std::vector<std::string>& parts,
                             const std::string& rootPath, TFolderHandle& folder)
{
    if (!root.IsOpen())
        QDir().mkpath(QString::fromStdString(rootPath));
    // The duplicate gives the new handle a descriptor of its own, apart from the one that root
    // holds. A root that was not open is opened again, now that mkpath has had its chance to make
    // it.
    const TFolderHandle opened = root.IsOpen() ? TFolderHandle(::dup(root.Fd())) : OpenFolder(rootPath);
    folder = OpenSubFolders(opened, parts, parts.size() - 1, true);
    if (!folder.IsOpen()) {
        const std::string sub = JoinParts(parts, parts.size() - 1);
        window.MessageBox(sub.empty() ? rootPath : rootPath + "/" + sub, "Error al cambiar de directorio");
        return false;
    }
    return true;
}

// The result tells whether the pass may go on, not whether the entry was written; crcOk tells
// that. Only an unsupported compression method gives false.
bool TSFXStub::ExtractStubEntry(TStubWindow& window, const TFolderHandle& folder, const std::string& finalName,
                                const std::string& path, const TZipEntry& entry, TZipKeys* keys, bool executable,
                                uint64_t keep, bool& crcOk)
{
    crcOk = false;
    TPendingFile target;
    if (!target.Create(folder, finalName, executable)) {
        window.MessageBox(path, "No se pudo abrir...");
        return true;
    }
    window.SetStatus("Se extrae: " + path);
    uint64_t dataPos = entry.dataPos, count = entry.compressedSize;
    // With keys, the data starts after the 12-byte encryption header: 112 compressed bytes leave
    // 100 to decode. The test on count keeps a shorter entry from wrapping below zero.
    if (keys) {
        dataPos += 12;
        count = count >= 12 ? count - 12 : 0;
    }
    if (entry.method != 0 && entry.method != 8) {
        window.MessageBox("Método no apoyado de compresión", kCaptionError);
        return false;
    }
    // Decoding stops as soon as the output passes the declared size (or
    // the part wanted, when that is shorter).
    const uint64_t limit = std::min(entry.size, keep);
    TPendingFileSink fileSink(target);
    TCrcSink sink(&fileSink, limit);
    TEntrySource source(m_own, dataPos, count, keys);
    bool decoded = true, full = false;
    try {
        if (entry.method == 0)
            CopyStoredEntry(source, sink);
        else
            decoded = InflateEntry(source, sink) == TInflateResult::irOk;
    } catch (const EWriteFailed&) {
        window.MessageBox(path, "Error al cerrar...");
        return true;
    } catch (const EOutputFull&) {
        full = true;
    }
    // Only a complete entry whose CRC-32 checks takes the target's name;
    // the first part of a longer entry, when only that part was wanted,
    // is kept without a check.
    const bool part = full && limit < entry.size;
    // For a 50000-byte licence with keep at 20000, the limit stops the output early and the part
    // is kept. An entry declared as 5000 bytes that yields more also stops, but its limit equals
    // its size, so it is rejected.
    if (!part && (full || !decoded || sink.Crc() != entry.crc || sink.Count() != entry.size))
        return true;
    if (!target.Commit()) {
        window.MessageBox(path, "Error al cerrar...");
        return true;
    }
    crcOk = !part;
    return true;
}

void TSFXStub::ShowLicence(TStubWindow& window, const std::string& path)
{
    // A symbolic link under this name is refused. When the file cannot be opened the licence box
    // is left as it was.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    std::string text(kMaxLicence, '\0');
    size_t got = 0;
    while (got < kMaxLicence) {
        // A read may return fewer bytes than asked for, hence the loop. An error ends it like the
        // end of the file, and the bytes read so far are shown.
        const ssize_t n = ::read(fd, text.data() + got, kMaxLicence - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    const size_t lf = text.find('\n');
    const std::string line1 = text.substr(0, lf);
    const std::string rest = lf == std::string::npos ? std::string() : text.substr(lf + 1);
    const char kind = text.empty() ? '\0' : text[0];
    // The first byte selects the kind. 'a' and 'v' carry a command on line one, and 'd' only has
    // that line dropped. With another first byte the text is shown whole.
    if (kind == 'a' || kind == 'v')
        SetRunCommandFromLicence(line1);
    // This kind installs without waiting for the user. The mode set here replaces the asking mode
    // that TStubProgram::Opening chose before the listing.
    if (kind == 'v') {
        OverwriteMode = 0;
        window.SetLabel(slMessage, "ESPERE POR FAVOR. Cargando...");
        window.SetStatus("ESPERE POR FAVOR. Cargando...");
        window.SetLabel(slFolder, "");
        window.SetLabel(slNotice1, "");
        window.SetLabel(slNotice2, "");
        window.PostInstall();
    }
    window.SetLicence(kind == 'a' || kind == 'v' || kind == 'd' ? rest : text);
}

// Drops the kind letter and the character after it, and the '\r' left when lines end in CR LF. A
// line of two characters or fewer gives an empty command, and then nothing is started.
void TSFXStub::SetRunCommandFromLicence(const std::string& line)
{
    std::string command = line.size() > 2 ? line.substr(2) : std::string();
    if (!command.empty() && command.back() == '\r')
        command.pop_back();
    RunCommand = command;
    // "program /SWITCH book name": the book name may hold spaces.
    m_runArgs.clear();
    // Only the first two spaces split: "lector /S Mi libro" gives the program "lector" and the
    // arguments "/S" and "Mi libro".
    const size_t space = command.find(' ');
    m_runProgram = command.substr(0, space);
    if (space != std::string::npos) {
        const std::string rest = command.substr(space + 1);
        const size_t next = rest.find(' ');
        m_runArgs.push_back(rest.substr(0, next));
        if (next != std::string::npos && next + 1 < rest.size())
            m_runArgs.push_back(rest.substr(next + 1));
    }
}

// A relative program is joined to InstallDir on each call, because the licence is read before the
// user settles the folder. "lector" in "/home/u/tsc/" gives "/home/u/tsc/lector".
std::string TSFXStub::RunProgram() const
{
    if (m_runProgram.empty() || m_runProgram[0] == '/')
        return m_runProgram;
    return WithoutTrailingSlash(InstallDir) + "/" + m_runProgram;
}

std::vector<std::string> TSFXStub::RunArguments() const
{
    return m_runArgs;
}

} // namespace sfx
