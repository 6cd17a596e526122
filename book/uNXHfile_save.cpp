// Saving a book. The book is written to a work file beside the target
// (in the book's temporary folder when the target's folder takes no new
// file), each byte once; only a work file written and flushed without
// error replaces the target: by one rename in the target's folder where
// the new file keeps what the old one was, else written through the old
// file with its old bytes kept aside until the new ones are whole. The old
// file therefore survives every failure as it was. While loaded, the book keeps its file
// open and reads blobs from it; a rename over an open file leaves the open
// file readable, so the book is cleared and loaded again after the rename.
#include "book/uNXHfile.h"
#include "book/uBookFileLock.h"
#include "book/uBookFileStream.h"
#include "book/uNXHobjectIO.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool LoadBookWhileSaving(TNXHset& book, const std::string& name);

namespace {

const char* const kShareProblem = "Error de compartición de recursos, sólo lectura ó no hay espacio en el disco.";
const char* const kShareQuestion =
    "Error de compartición de recursos, sólo lectura ó no hay espacio en el disco.\rCierre los programas que "
    "utilizan el archivo, luego escoja \"Sí\" para intentar de nuevo.\r";
const char* const kWriteError = "Error al escribir el archivo:";

// Names are looked up by their bytes: a name need not be UTF-8, and the
// toolkit's strings would turn the bytes they cannot read into others (two
// names into one).
bool IsExistingFile(const std::string& name)
{
    return platform::pathExists(name) && !platform::folderExists(name);
}

// Two names of one file: the same path, or the same file on the disk.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b || platform::sameFile(a, b))
        return true;
    // Two spellings of one path where no file is yet.
    const QString qa = QString::fromStdString(a);
    const QString qb = QString::fromStdString(b);
    if (qa.toStdString() != a || qb.toStdString() != b)
        return false;
    return QFileInfo(qa).absoluteFilePath() == QFileInfo(qb).absoluteFilePath();
}

std::string FolderOfPath(const std::string& path)
{
    const std::string f = BookText::FolderOf(path);
    return f.empty() ? std::string("./") : f;
}

// Whether a file named like a work file is one: empty (made, not yet
// written), the probe's line, or a book being written.
bool LooksLikeWorkFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(5);
    return head.isEmpty() || head == "abc\r\n" || HasBookMagic(head.toStdString());
}

// Work files of saves that did not end (a killed program, a machine that
// went down) go: a save holds its work file locked while it lives, so a
// work file nobody holds is left over.
void RemoveDeadWorkFiles(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    static const QRegularExpression workName(QStringLiteral("^thefile[0-9]+\\.tmp$"));
    for (const QString& entry : dir.entryList({QStringLiteral("thefile*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (!workName.match(entry).hasMatch())
            continue;
        const std::string path = folder + entry.toStdString();
        const TFileLock lock(path);
        if (lock.Held() && TFileIdentity::OfPath(path).SameFile(lock.Identity()) && LooksLikeWorkFile(path))
            platform::removeFile(path);
    }
}

// The rights a new file holding a book's bytes is made with in `folder`:
// no more than the book gives, so that nobody may read it who may not
// read the book, not even for a moment. A new file whose group is not
// the book's lets its group do only what the book lets others do. Its
// maker (who reads the book to save it) may read and write it. Where
// there is no book yet, the usual rights less the umask.
unsigned NewFileRights(const std::string& book, const std::string& folder)
{
    struct stat st {};
    if (::stat(book.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0666;
    const unsigned mode = st.st_mode & 0777;
    // The group a new file gets: the folder's where it passes its group
    // on, else the maker's.
    struct stat in {};
    const bool folderGroup = ::stat((folder.empty() ? std::string(".") : folder).c_str(), &in) == 0
        && (in.st_mode & S_ISGID) != 0;
    const gid_t group = folderGroup ? in.st_gid : ::getegid();
    const unsigned groupRights = group == st.st_gid ? (mode & 070) : (mode & 070 & ((mode & 07) << 3));
    return (mode & 0707) | groupRights | 0600;
}

// Why a copy of the book was not kept: the file system gave it more
// rights than it was made with (a file system that ignores modes).
constexpr int kWiderThanBook = -1;

// Reserves a work file in the target's folder ("thefile0.tmp",
// "thefile1.tmp", ...): created new with no more than `rights`, never an
// existing file, and locked for as long as the save needs it. A file the
// file system gives more rights than asked is not used.
std::unique_ptr<TFileLock> ReserveWorkFile(const std::string& folder, std::string& path, unsigned rights)
{
    RemoveDeadWorkFiles(folder);
    for (int n = 0; n < 1000; ++n) {
        path = folder + "thefile" + std::to_string(n) + ".tmp";
        auto lock = std::make_unique<TFileLock>(path, TFileLock::CreateNew, rights);
        // Another save's clean-up may have taken the new file before the
        // lock did: then it is that save's to remove.
        if (lock->Held() && TFileIdentity::OfPath(path).SameFile(lock->Identity())) {
            if ((lock->Rights() & 0777 & ~rights) == 0)
                return lock;
            platform::removeFile(path);
            break;
        }
        if (!lock->Held() && !lock->Busy() && lock->Error() != EEXIST)
            break;
    }
    path.clear();
    return nullptr;
}

// Whether the data of an object that lies in the book file can no longer
// be copied from it: its bytes there are not the ones the book was opened
// with. Other bytes of a changed file do not count against it.
bool LostInBookFile(const TNXHoggetto& o)
{
    if (o.IsFree() || !o.DataInBookFile())
        return false;
    auto* file = dynamic_cast<TBookFileStream*>(o.DataStream());
    return !file || !file->HoldsAsOpened(o.BookFileDataPos(), o.BookFileDataSize());
}

// The names of the objects whose data cannot be copied from the book file.
std::vector<std::string> ObjectsInBookFile(TNXHset& book)
{
    std::vector<std::string> names;
    for (int t = 0; t < kObjectTypeCount; ++t)
        for (int32_t j = 0; j < book.ObjectCount(t); ++j)
            if (const TNXHoggetto* o = book.ObjectAt(t, j); o && LostInBookFile(*o)) {
                const std::string file = o->GetFileName();
                names.push_back((o->Type() == 5 || o->Type() == 6 ? "imagen #" : "archivo #") + std::to_string(j)
                                + (file.empty() ? std::string() : " (" + file + ")"));
            }
    return names;
}

// Pictures and files still in a book file that another program rewrote
// cannot be copied: the user chooses between a save without them (named
// here) and no save. Everything held in memory is saved either way.
bool AcceptLostFileData(TNXHset& book, std::vector<std::string>& errors)
{
    if (!book.BookFileStream() || book.CheckBookFile())
        return true;
    const std::vector<std::string> lost = ObjectsInBookFile(book);
    if (lost.empty())
        return true;
    std::string list;
    for (size_t i = 0; i < lost.size() && i < 20; ++i)
        list += lost[i] + "\r";
    if (lost.size() > 20)
        list += "... y " + std::to_string(lost.size() - 20) + " más\r";
    // Said as it is: a file system that went away is no other program.
    const auto* file = dynamic_cast<TBookFileStream*>(book.BookFileStream());
    const int unreachable = file ? file->Unreachable() : 0;
    // A save of this program that could not finish is said as such.
    const std::string what = unreachable != 0
        ? "No se puede leer el archivo del libro " + book.NXHFileName() + " (" + platform::fileErrorText(unreachable)
            + "): ya no se pueden copiar de él:\r"
        : file && !file->OwnFailure().empty()
        ? file->OwnFailure() + "\rYa no se pueden copiar del archivo del libro:\r"
        : "Otro programa cambió el archivo del libro " + book.NXHFileName() + " y ya no se pueden copiar de él:\r";
    const std::string question = what + list
        + "¿Guardar el libro sin esos datos? Las páginas y lo demás que está en la memoria se guardan completos.";
    if (BookServices::Messages().AskYesNo(question) == idYes) {
        for (int t = 0; t < kObjectTypeCount; ++t)
            for (int32_t j = 0; j < book.ObjectCount(t); ++j)
                if (TNXHoggetto* o = book.ObjectAt(t, j); o && LostInBookFile(*o))
                    o->DropData();
        return true;
    }
    errors.push_back("No se guardó el libro: faltan los datos de " + std::to_string(lost.size())
                     + " objetos del archivo " + book.NXHFileName());
    return false;
}

// A save asks before it replaces the book's own file when another program
// wrote it since the book was read, and before it replaces a book that
// another editor holds open.
bool AcceptReplacing(TNXHset& book, const std::string& name, bool sameFile, std::vector<std::string>& errors)
{
    const TFileIdentity now = TFileIdentity::OfPath(name);
    if (!now.Known())
        return true;
    const TFileIdentity loaded = book.LoadedFileIdentity();
    const bool changed = sameFile && loaded.Known() && now != loaded;
    const bool otherEditor =
        !changed && book.EditLocking() && !(sameFile && book.HoldsEditLock()) && TFileLock(name).Busy();
    if (!changed && !otherEditor)
        return true;
    const std::string question = changed
        ? "El archivo " + name
            + " cambió en el disco desde que se abrió: otro programa lo guardó o lo reemplazó.\r"
              "¿Reemplazarlo con el libro que usted está editando? Si elige \"No\", el archivo queda como está."
        : "Otro programa tiene abierto el libro " + name
            + " para editarlo.\r¿Reemplazar el archivo de todos modos? Si elige \"No\", el archivo queda como está.";
    if (BookServices::Messages().AskYesNo(question) == idYes)
        return true;
    errors.push_back("No se guardó el libro: " + name
                     + (changed ? " cambió en el disco." : " está abierto para edición en otro programa."));
    return false;
}

// The probe: a one-line file holding "abc" written under the work file name.
bool Probe(const std::string& work)
{
    try {
        TFileStream f(work, TFileStream::fmCreate);
        f.WriteBytes("abc\r\n");
        return true;
    } catch (const ETomeError&) {
        return false;
    }
}

// Why a write failed, for the error list.
std::string Reason(const std::exception& e, int err)
{
    std::string r = e.what();
    const std::string cause = platform::fileErrorText(err);
    if (err != 0 && r.find(cause) == std::string::npos)
        r += ": " + cause;
    return r + ".";
}

// The name of the backup of a book file: "<name>.bak", its base cut
// where the whole would pass the longest name a folder entry may have.
std::string BackupName(const std::string& name)
{
    constexpr size_t kLongestName = 255;
    const std::string bak = BookFile::ChangeFileExt(name, ".bak");
    const std::string folder = BookText::FolderOf(bak);
    const std::string base = BookFile::ChangeFileExt(bak.substr(folder.size()), "");
    return folder + platform::cutFileName(base, kLongestName - 4) + ".bak";
}

// A copy of a book's bytes is given what the book is: its owner, group
// and mode where the one who saves may give them, else its group and a
// mode that lets the copy's own group no further than the book lets
// others. A copy nobody but its maker may read is no backup of the book.
// False when the copy has more rights than that all the same (a file
// system that does not keep modes): it must not stay.
bool GiveWhatTheBookIs(const std::string& copy, const struct stat& book)
{
    struct stat now {};
    if (::stat(copy.c_str(), &now) != 0)
        return false;
    mode_t mode = book.st_mode & 0777;
    if (now.st_uid != book.st_uid || now.st_gid != book.st_gid) {
        if (platform::changeOwner(copy, book.st_uid, book.st_gid) != 0
            && (now.st_gid == book.st_gid || platform::changeOwner(copy, now.st_uid, book.st_gid) != 0)) {
            // Neither owner nor group: the copy's group may do what others may.
            if (now.st_gid != book.st_gid)
                mode = (mode & ~static_cast<mode_t>(070)) | (mode & 070 & ((mode & 07) << 3));
        }
    }
    platform::changeMode(copy, mode);
    return ::stat(copy.c_str(), &now) == 0 && (now.st_mode & 0777 & ~mode) == 0;
}

int CopyAsBackup(const std::string& name, const std::string& bak);

// The previous file as its backup: a second name of the same file made
// under a work name and moved onto the ".bak", so that an older backup
// goes only when the new one is there. A copy where links are not
// possible. Returns 0, or why no backup was made.
int MakeBackup(const std::string& name, const std::string& bak)
{
    if (bak == name)
        return 0;
    const std::string tmp = platform::siblingName(bak, ".new");
    platform::removeFile(tmp);
    int err = platform::linkFile(name, tmp);
    if (err == 0) {
        err = platform::renameFile(tmp, bak);
        if (err == 0)
            return 0;
        platform::removeFile(tmp);
    }
    const int copied = CopyAsBackup(name, bak);
    return copied != 0 && err != 0 && copied != kWiderThanBook ? err : copied;
}

// A loaded file object's data places before the save wrote new ones: they
// point into the open book file and must do so again when the book is not
// loaded from the new file.
struct PlaceSnapshot {
    TNXHoggetto* object;
    int32_t pos;
    int32_t size;
};

struct HeldView {
    TNXHbookView* view;
    int32_t page;
};

void GiveViewsBack(TNXHset& book, const std::vector<HeldView>& held)
{
    if (BookServices::ProgramClosing())
        return;
    for (const HeldView& h : held) {
        const auto& views = book.Views();
        if (std::find(views.begin(), views.end(), h.view) != views.end())
            h.view->SetMainPageNumber(h.page);
    }
}

// The blob area of the work file as a stream of its own: positions count
// from the start of the area. What is appended is gathered and written a
// large piece at a time; anything else writes out what is gathered first
// and then goes to the file at its place.
class TBlobArea : public TStream {
public:
    TBlobArea(TFileStream& file, int64_t start) : m_file(file), m_start(start) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        Flush();
        m_file.SetPosition(m_start + m_pos);
        const int64_t n = m_file.Read(buffer, count);
        m_pos += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        if (m_pos != Size() || count >= kPiece) {
            Flush();
            m_file.SetPosition(m_start + m_pos);
            const int64_t n = m_file.Write(buffer, count);
            m_pos += n;
            m_flushed = std::max(m_flushed, m_pos);
            return n;
        }
        if (static_cast<int64_t>(m_piece.size()) + count > kPiece)
            Flush();
        m_piece.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        m_pos += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        int64_t base = 0;
        switch (origin) {
        case TSeekOrigin::soBeginning: base = 0; break;
        case TSeekOrigin::soCurrent: base = m_pos; break;
        case TSeekOrigin::soEnd: base = Size(); break;
        }
        if (base + offset < 0)
            throw EStreamError("Posición no válida en el archivo " + m_file.FileName());
        m_pos = base + offset;
        return m_pos;
    }
    int64_t Size() const override { return m_flushed + static_cast<int64_t>(m_piece.size()); }
    void SetSize(int64_t newSize) override
    {
        if (newSize < 0)
            throw EStreamError("Tamaño no válido del flujo");
        if (newSize >= m_flushed) {
            m_piece.resize(static_cast<size_t>(newSize - m_flushed));
        } else {
            m_piece.clear();
            m_file.SetSize(m_start + newSize);
            m_flushed = newSize;
        }
        m_pos = std::min(m_pos, newSize);
    }
    // Writes out what is gathered.
    void Flush()
    {
        if (m_piece.empty())
            return;
        m_file.SetPosition(m_start + m_flushed);
        m_file.WriteBuffer(m_piece.data(), static_cast<int64_t>(m_piece.size()));
        m_flushed += static_cast<int64_t>(m_piece.size());
        m_piece.clear();
    }

private:
    static constexpr int64_t kPiece = 1 << 20;
    TFileStream& m_file;
    const int64_t m_start;
    int64_t m_pos = 0;
    int64_t m_flushed = 0; // bytes in the file; the piece follows them
    std::string m_piece;
};

// The records of the book (and what the file holds before them), gathered
// in memory and written to their place in the work file a large piece at
// a time.
class TRecordArea {
public:
    TRecordArea(TFileStream& file, int64_t start) : m_file(file), m_start(start) {}

    TStream& Stream() { return m_buffer; }
    // The bytes given so far.
    int64_t Size() const { return m_written + m_buffer.Size(); }
    // Writes out what is gathered once it is large (always when `all`).
    void Flush(bool all)
    {
        if (m_buffer.Size() == 0 || (!all && m_buffer.Size() < kPiece))
            return;
        m_file.SetPosition(m_start + m_written);
        m_file.WriteBuffer(m_buffer.Memory(), m_buffer.Size());
        m_written += m_buffer.Size();
        m_buffer.Clear();
    }

private:
    static constexpr int64_t kPiece = 1 << 20;
    TFileStream& m_file;
    const int64_t m_start;
    int64_t m_written = 0;
    TMemoryStream m_buffer;
};

// Writes the whole book to `out`. Every entry of a list has its record, so
// the size of the record area is known before any object is written: the
// blobs go straight to their place after it, and the records to theirs as
// they come. Objects of a loaded file get their data places remembered.
void WriteBookTo(TNXHset& book, TFileStream& out, std::vector<PlaceSnapshot>& places)
{
    std::vector<std::string>& errors = book.ErrorList();
    // Old pages are brought up to date first: the upgrade may add objects
    // (pictures for old maps), which the directory must count.
    for (int32_t j = 0; j < book.ObjectCount(0); ++j)
        if (TNXHoggetto* o = book.ObjectAt(0, j);
            o && !o->IsFree() && o->IsPage() && o->Rec().Get(RecPage::MarkupFormat) == 1)
            static_cast<TNXHtesto*>(o)->UpgradeMarkup();
    constexpr int kTypes = 26;
    std::array<int32_t, kTypes> counts{};
    int64_t recordBytes = 0;
    for (int t = 0; t < kTypes; ++t) {
        const int size = ObjectRecordSize(static_cast<uint8_t>(t));
        // A type without record bytes stores nothing of its objects.
        counts[static_cast<size_t>(t)] = size > 0 ? (book.ObjectCount(t) & 0xFFFFFF) : 0;
        recordBytes += static_cast<int64_t>(counts[static_cast<size_t>(t)]) * size;
    }
    // Records keep blob places and sizes in 32 bits: a larger book cannot
    // be stored and is refused rather than written with wrapped places.
    const char* const tooLarge = "El libro pasa de 2 GB y no se puede guardar en un archivo de libro";
    if (recordBytes > INT32_MAX)
        throw EWriteError(tooLarge);

    // The header and the directory lead the piece the records are
    // gathered in: a small book goes to the disk in two writes (what
    // comes before the blobs, and the blobs), whatever the number of its
    // fields, as a slow file system (a network share, a FUSE mount) wants.
    TRecordArea records(out, 0);
    TStream& head = records.Stream();
    head.WriteBuffer(book.Header().Data(), kBookHeaderSize);
    int64_t offset = 0;
    for (int t = 0; t < kTypes; ++t) {
        const int size = ObjectRecordSize(static_cast<uint8_t>(t));
        head.WriteInteger(static_cast<int32_t>(offset));
        head.WriteInteger(size);
        head.WriteInteger(counts[static_cast<size_t>(t)]);
        offset += static_cast<int64_t>(counts[static_cast<size_t>(t)]) * size;
    }
    head.WriteInteger(static_cast<int32_t>(recordBytes));
    const int64_t recordStart = records.Size();
    TBlobArea blobs(out, recordStart + recordBytes);

    TObjectWriteSession session;
    for (int t = 0; t < kTypes; ++t) {
        const int32_t count = counts[static_cast<size_t>(t)];
        for (int32_t j = 0; j < count; ++j) {
            TNXHoggetto* o = book.ObjectAt(t, j);
            if (!o) {
                // An empty entry keeps its place as a free record of the type,
                // so the records after it do not move.
                std::unique_ptr<TNXHoggetto> filler =
                    t == 0 ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
                filler->SetOwner(&book);
                filler->SetType(static_cast<uint8_t>(t));
                filler->SetIndex(j);
                filler->Delete();
                WriteObject(*filler, records.Stream(), blobs, &errors, session);
            } else {
                if (o->DataInBookFile()) {
                    const TBlobPlaces p = BlobPlacesOf(o->Type());
                    if (p.HasData())
                        places.push_back({o, o->Rec().Int32At(p.dataPos), o->Rec().Int32At(p.dataSize)});
                }
                WriteObject(*o, records.Stream(), blobs, &errors, session);
            }
            records.Flush(false);
        }
    }
    if (!errors.empty())
        return;
    // Nothing the writing did may have added objects the directory missed.
    for (int t = 0; t < kTypes; ++t)
        if (ObjectRecordSize(static_cast<uint8_t>(t)) > 0
            && (book.ObjectCount(t) & 0xFFFFFF) != counts[static_cast<size_t>(t)])
            throw EWriteError("Error de escritura del flujo");
    blobs.Flush();
    records.Flush(true);
    if (records.Size() != recordStart + recordBytes)
        throw EWriteError("Error de escritura del flujo");
    if (blobs.Position() > INT32_MAX)
        throw EWriteError(tooLarge);
    out.Flush();
}

void RestorePlaces(const std::vector<PlaceSnapshot>& places)
{
    for (const PlaceSnapshot& s : places) {
        const TBlobPlaces p = BlobPlacesOf(s.object->Type());
        if (p.HasData()) {
            s.object->Rec().SetInt32At(p.dataPos, s.pos);
            s.object->Rec().SetInt32At(p.dataSize, s.size);
        }
    }
}

const char* const kKeptInProgram =
    "El libro sigue abierto en el programa, sin guardar: guárdelo con otro nombre (Archivo > Guardar como...).";

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A book file that exists and that this user may write into.
bool IsWritableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

// The folder of the work files of saves that cannot make one beside the
// book: in the book's temporary folder.
std::string OwnWorkFolder(TNXHset& book)
{
    const std::string folder = book.GetTempFolder() + "tmpa/";
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

// Why a folder refused a new file or a replaced one, in the user's words.
std::string FolderRefusal(int err, const std::string& folder)
{
    if (err == EPERM)
        return "la carpeta " + folder + " no permite reemplazar un archivo de otro usuario";
    if (err == EACCES || err == EROFS)
        return "la carpeta " + folder + " no permite crear archivos en ella";
    if (err == kWiderThanBook)
        return "el sistema de archivos le daría más permisos que al libro, y otros usuarios podrían leerla";
    return platform::fileErrorText(err);
}

// Whether the finished work file, renamed into the book's place, is what
// the old file was: the same owner, group and mode, and no other name of
// the old file left behind with the old bytes. Gives it the old file's
// owner, group and mode where it can.
bool TakesPlaceOf(const std::string& work, const struct stat& old)
{
    if (old.st_nlink > 1)
        return false;
    struct stat now {};
    if (::stat(work.c_str(), &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && platform::changeOwner(work, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a new owner clears the set-id bits.
    const mode_t mode = old.st_mode & 07777;
    return platform::changeMode(work, mode) == 0 && ::stat(work.c_str(), &now) == 0 && (now.st_mode & 07777) == mode;
}

// Writes the bytes of `from` over the file `to` in place: the same file on
// the disk, so that its owner, group, mode and other names stay. Returns
// 0, or why it failed.
int WriteOver(const std::string& from, const std::string& to)
{
    errno = 0;
    try {
        TFileStream in(from, TFileStream::fmOpenRead);
        TFileStream out(to, TFileStream::fmOpenWrite);
        // Pieces up to the size: no read is asked only to find the end.
        const int64_t size = in.Size();
        std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(size, 1, 1 << 20)));
        for (int64_t done = 0; done < size;) {
            const int64_t n = in.Read(buffer.data(), std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - done));
            if (n <= 0)
                throw EReadError("Error de lectura del flujo");
            out.WriteBuffer(buffer.data(), n);
            done += n;
        }
        out.SetSize(size);
        out.Flush();
        return 0;
    } catch (const std::exception&) {
        return errno != 0 ? errno : EIO;
    }
}

// A copy of the file as its backup: written under a work name beside it
// and moved onto the ".bak", so that an older backup goes only when the
// new one is whole. Returns 0, or why no backup was made.
int CopyAsBackup(const std::string& name, const std::string& bak)
{
    struct stat book {};
    if (::stat(name.c_str(), &book) != 0)
        return errno != 0 ? errno : EIO;
    const std::string tmp = platform::siblingName(bak, ".new");
    platform::removeFile(tmp);
    int err = 0;
    errno = 0;
    try {
        TFileStream made(tmp, TFileStream::fmCreate, NewFileRights(name, BookText::FolderOf(tmp)));
    } catch (const std::exception&) {
        err = errno != 0 ? errno : EIO;
    }
    if (err == 0)
        err = WriteOver(name, tmp);
    if (err == 0 && !GiveWhatTheBookIs(tmp, book))
        err = kWiderThanBook;
    if (err == 0)
        err = platform::renameFile(tmp, bak);
    if (err != 0)
        platform::removeFile(tmp);
    return err;
}

// Makes sure the file system has room for the file to hold `size` bytes
// before they are written over it: the blocks are taken now and the file
// keeps its length and bytes. Returns 0, or why there is no room; a file
// system that cannot take blocks ahead counts as having room (what is
// written over the book is then undone when it fails).
int ReserveRoom(const std::string& path, int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int err = 0;
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        err = errno;
        if (err == EOPNOTSUPP || err == ENOSYS || err == EINVAL)
            err = 0;
        else if (struct stat st {}; ::fstat(fd, &st) == 0)
            // Blocks taken before the failure go back.
            (void)::ftruncate(fd, st.st_size);
    }
    ::close(fd);
    return err;
}

int64_t FileSizeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b)
{
    try {
        TFileStream fa(a, TFileStream::fmOpenRead);
        TFileStream fb(b, TFileStream::fmOpenRead);
        const int64_t size = fa.Size();
        if (size != fb.Size())
            return false;
        // Pieces up to the size: no read is asked only to find the end.
        const size_t piece = static_cast<size_t>(std::clamp<int64_t>(size, 1, 1 << 20));
        std::vector<char> ba(piece), bb(piece);
        for (int64_t done = 0; done < size;) {
            const int64_t want = std::min<int64_t>(static_cast<int64_t>(piece), size - done);
            if (fa.Read(ba.data(), want) != want || fb.Read(bb.data(), want) != want
                || std::memcmp(ba.data(), bb.data(), static_cast<size_t>(want)) != 0)
                return false;
            done += want;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The note beside a copy of a book's old bytes: which file they belong in
// (the same file on the disk) while the new bytes are written over it.
// A program that dies then leaves the note, and the next start puts the
// bytes back (`RestoreInterruptedSaves`).
const char* const kNoteMagic = "TOMEANTERIOR1";
const char* const kNoteExt = ".destino";

bool WriteNote(const std::string& keep, const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return false;
    try {
        TFileStream note(keep + kNoteExt, TFileStream::fmCreate);
        note.WriteBytes(std::string(kNoteMagic) + "\n" + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino)
                        + "\n" + target);
        note.Flush();
        return true;
    } catch (const std::exception&) {
        platform::removeFile(keep + kNoteExt);
        return false;
    }
}

struct TNote {
    std::string target;
    unsigned long long dev = 0;
    unsigned long long ino = 0;
};

bool ReadNote(const std::string& path, TNote& note)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const std::string text = f.read(1 << 16).toStdString();
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos || text.substr(0, first) != kNoteMagic)
        return false;
    if (std::sscanf(text.substr(first + 1, second - first - 1).c_str(), "%llu %llu", &note.dev, &note.ino) != 2)
        return false;
    note.target = text.substr(second + 1);
    return !note.target.empty();
}

// Where a copy of a book's old bytes goes when it cannot go back into the
// book: beside the temporary folders, under the book's name, never over
// another file. Empty when it could not be moved.
std::string KeepOutOfCleanUp(const std::string& copy, const std::string& book)
{
    const std::string base = BookServices::Environment().SystemTempPath()
        + BookFile::ChangeFileExt(BookText::BaseName(book), "") + "-anterior";
    for (int n = 0; n < 100; ++n) {
        const std::string kept = base + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".nxh";
        const int err = platform::moveNoReplace(copy, kept);
        if (err == 0)
            return kept;
        if (err != EEXIST)
            break;
    }
    return {};
}

// The book file written through in place with the finished work file. The
// old bytes are kept until the new ones are whole: in a copy in the
// program's temporary folder, with a note that says where they belong.
// Room for the new bytes is made sure of before they go over the old
// ones, and where writing fails all the same the old bytes are put back
// before anything is asked: while a question waits, the book on disk is
// the old one, whole. Returns the lines that tell why the book is not in
// the file (empty: it is).
std::vector<std::string> WriteThrough(TNXHset& book, const std::string& work, const std::string& name,
                                      const std::string& target)
{
    TBookMessages& msg = BookServices::Messages();
    std::string keep;
    const std::string keepFolder = OwnWorkFolder(book);
    const std::unique_ptr<TFileLock> keepLock = ReserveWorkFile(keepFolder, keep, NewFileRights(target, keepFolder));
    int keepErr = keepLock ? WriteOver(target, keep) : EIO;
    if (keepErr == 0 && !WriteNote(keep, target))
        keepErr = EIO;
    if (keepErr != 0) {
        if (keepLock)
            platform::removeFile(keep);
        return {"El libro no se guardó en " + name + ": no se pudo guardar antes una copia del archivo en "
                + OwnWorkFolder(book) + (keepErr == EIO ? std::string(".") : " (" + platform::fileErrorText(keepErr) + ").")};
    }
    const auto dropKeep = [&] {
        platform::removeFile(keep + kNoteExt);
        platform::removeFile(keep);
    };
    const int64_t newSize = FileSizeOf(work);
    int err = 0;
    bool oldOnDisk = true;
    for (;;) {
        err = ReserveRoom(target, newSize);
        if (err == 0) {
            err = WriteOver(work, target);
            if (err == 0)
                break;
            if (!SameBytes(keep, target) && (WriteOver(keep, target) != 0 || !SameBytes(keep, target))) {
                oldOnDisk = false;
                break;
            }
        }
        std::string question = kShareQuestion;
        question.append("(").append(name).append(")");
        if (msg.AskYesNo(question) != idYes)
            break;
    }
    if (err == 0) {
        dropKeep();
        return {};
    }
    std::vector<std::string> lines = {std::string(kWriteError) + " " + name + ": " + platform::fileErrorText(err) + "."};
    if (oldOnDisk) {
        dropKeep();
        lines.push_back("El archivo " + name + " queda como estaba.");
        return lines;
    }
    // The old book is kept where no clean-up takes it.
    const std::string kept = KeepOutOfCleanUp(keep, name);
    if (!kept.empty()) {
        platform::removeFile(keep + kNoteExt);
        lines.push_back("El archivo " + name + " quedó incompleto; su contenido anterior está en " + kept + ".");
    } else {
        lines.push_back("El archivo " + name + " quedó incompleto; su contenido anterior está en " + keep + ".");
    }
    // The book's open file is the one written: what it reads or finds
    // changed there from now on is this save's doing, and said so.
    if (auto* open = dynamic_cast<TBookFileStream*>(book.BookFileStream());
        open && open->Opened().SameFile(TFileIdentity::OfPath(target)))
        open->WrittenByFailedSave(lines.front() + "\r" + lines.back());
    msg.ShowWarning(lines.back());
    return lines;
}

} // namespace

bool RestoreInterruptedSaves(const std::string& workFolder)
{
    const QDir dir(QString::fromStdString(workFolder));
    bool clear = true;
    for (const QString& entry : dir.entryList({QStringLiteral("*") + kNoteExt}, QDir::Files | QDir::Hidden)) {
        const std::string notePath = platform::withSlash(workFolder) + entry.toStdString();
        const std::string keep = notePath.substr(0, notePath.size() - std::strlen(kNoteExt));
        TNote note;
        if (!ReadNote(notePath, note) || !IsExistingFile(keep)) {
            platform::removeFile(notePath);
            continue;
        }
        struct stat st {};
        const bool sameFile = ::stat(note.target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && static_cast<unsigned long long>(st.st_dev) == note.dev
            && static_cast<unsigned long long>(st.st_ino) == note.ino;
        if (sameFile && SameBytes(keep, note.target)) {
            platform::removeFile(notePath);
            platform::removeFile(keep);
            continue;
        }
        if (sameFile && WriteOver(keep, note.target) == 0 && SameBytes(keep, note.target)) {
            platform::removeFile(notePath);
            platform::removeFile(keep);
            BookServices::Messages().ShowWarning("El programa se interrumpió mientras guardaba el libro " + note.target
                                                 + ", que quedó incompleto: se le devolvió su contenido anterior.");
            continue;
        }
        const std::string kept = KeepOutOfCleanUp(keep, note.target);
        if (kept.empty()) {
            clear = false;
            BookServices::Messages().ShowWarning("El programa se interrumpió mientras guardaba el libro " + note.target
                                                 + ": su contenido anterior está en " + keep + ".");
            continue;
        }
        platform::removeFile(notePath);
        BookServices::Messages().ShowWarning("El programa se interrumpió mientras guardaba el libro " + note.target
                                             + ": su contenido anterior está en " + kept + ".");
    }
    return clear;
}

bool SaveBook(TNXHset& book, const std::string& name, int version, bool emergency)
{
    if (book.FileBusy())
        return false;
    TBookFileBusy guard(book);
    TBookMessages& msg = BookServices::Messages();
    std::vector<std::string>& errors = book.ErrorList();
    errors.clear();
    book.SetSaveNeedsOtherName(false);
    if (name.empty()) {
        msg.ShowError("¡Nombre de archivo inválido!");
        return false;
    }
    if (book.OnBeforeNew)
        book.OnBeforeNew(&book);
    const bool sameFile = SameFile(name, book.NXHFileName());
    // A name that is a symbolic link saves into the file it leads to: the
    // link stays, and so do the book's other names.
    const std::string target = BookFile::FileBehindLinks(name);

    const std::string folder = FolderOfPath(target);
    QDir().mkpath(QString::fromStdString(folder));

    if (BookFile::IsReadOnlyFile(target)) {
        errors.push_back("El archivo " + name + " es de sólo lectura: el libro no se guardó en él.");
        errors.push_back("Guárdelo con otro nombre, o quite la marca de sólo lectura del archivo.");
        return false;
    }
    if (IsFolder(target)) {
        errors.push_back("En lugar del archivo " + name + " hay una carpeta con ese nombre: el libro no se guardó.");
        errors.push_back(kKeptInProgram);
        book.SetSaveNeedsOtherName(true);
        return false;
    }
    if (!AcceptLostFileData(book, errors) || !AcceptReplacing(book, name, sameFile, errors))
        return false;

    // The probe: can a file be made beside the target? Where the folder
    // refuses new files but the book may be written, the work file goes to
    // the book's temporary folder and is then written through the book.
    std::string work;
    std::unique_ptr<TFileLock> workLock = ReserveWorkFile(folder, work, NewFileRights(target, folder));
    if (workLock && !Probe(work)) {
        platform::removeFile(work);
        workLock.reset();
    }
    const bool workElsewhere = !workLock && IsWritableFile(target);
    if (workElsewhere) {
        workLock = ReserveWorkFile(OwnWorkFolder(book), work, NewFileRights(target, OwnWorkFolder(book)));
        if (workLock && !Probe(work)) {
            platform::removeFile(work);
            workLock.reset();
        }
    }
    if (!workLock) {
        errors.push_back("El programa no puede crear (o Windows no permite que toques): " + name);
        errors.push_back("Tal vez usted debería guardar en la carpeta Documentos, o: " + GetShellFolder(5));
        return false;
    }

    std::vector<HeldView> held;
    if (!emergency)
        for (TNXHbookView* v : book.Views())
            if (v) {
                held.push_back({v, v->MainPageNumber()});
                v->SetMainPageNumber(-1);
            }

    std::unique_ptr<TFileStream> out;
    while (!out) {
        try {
            out = std::make_unique<TFileStream>(work, TFileStream::fmCreate);
        } catch (const EStreamError&) {
            std::string question = kShareQuestion;
            question.append("(").append(name).append(")");
            if (msg.AskYesNo(question) != idYes)
                break;
        }
    }

    const TBookHeader headerBefore = book.Header();
    const bool modifiedBefore = book.Modified();
    std::vector<PlaceSnapshot> places;
    bool written = false;
    if (!out) {
        errors.push_back(kWriteError);
    } else {
        try {
            TBookEnvironment& env = BookServices::Environment();
            TBookHeader& h = book.Header();
            h.Set(BookHdr::TypeCount, 25);
            h.Set(BookHdr::Version, static_cast<int16_t>(version));
            h.Set(BookHdr::SaveCounter, h.Get(BookHdr::SaveCounter) + 1);
            h.Set(BookHdr::PixelsPerInch, static_cast<int16_t>(env.ScreenPixelsPerInch()));
            if (book.GetExpPrefix().empty())
                book.SetExpPrefix(BookFile::SafePrefix(BookText::BaseName(name)).substr(0, 16));
            // An untitled book takes its file's name, without the extension,
            // in the code page of the book's text.
            if (h.Get(BookHdr::Title) == "Sin T\xEDtulo" || h.Get(BookHdr::Title) == ProgramTextIn(&book, "Sin T\xEDtulo"))
                h.Set(BookHdr::Title, platform::Utf8ToCodePage(BookFile::ChangeFileExt(BookText::BaseName(name), ""),
                                                               BookCodePage(&book)));
            book.ComputeHeaderSeal();
            WriteBookTo(book, *out, places);
            written = errors.empty();
        } catch (const std::exception& e) {
            const int err = errno;
            errors.push_back(kWriteError);
            // The work file is the program's own: the user is told of the book.
            std::string reason = Reason(e, err);
            const std::string ofWork = "Error de escritura en el archivo " + work;
            if (reason.rfind(ofWork, 0) == 0)
                reason = "Error de escritura en el archivo " + name + reason.substr(ofWork.size());
            errors.push_back(reason);
            written = false;
        }
    }
    out.reset();

    if (!written) {
        // Nothing changes on the disk, and the book stays as it was.
        platform::removeFile(work);
        book.RestoreHeader(headerBefore);
        RestorePlaces(places);
        book.SetModified(modifiedBefore);
        GiveViewsBack(book, held);
        return false;
    }
    book.SetModified(false);

    // Into place. The new file replaces the old one by a rename only where
    // it is what the old one was (owner, group, mode, the only name of its
    // file) and the folder lets it; otherwise the book is written through
    // the existing file, once the backup is made.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    bool writeThrough = replacing && (workElsewhere || !TakesPlaceOf(work, old));
    std::vector<std::string> failure;
    const std::string bak = BackupName(target);
    if (!writeThrough) {
        if (book.KeepBackup && replacing)
            if (const int err = MakeBackup(target, bak); err != 0)
                msg.ShowWarning("No se pudo hacer la copia de seguridad " + bak + " del libro: "
                                + FolderRefusal(err, FolderOfPath(bak)) + ".\rEl libro se guarda de todos modos.");
        if (const int err = platform::renameFile(work, target); err != 0) {
            if (IsFolder(target))
                failure.push_back("En lugar del archivo " + name + " hay una carpeta con ese nombre: el libro no se "
                                  "guardó.");
            else if (IsWritableFile(target))
                writeThrough = true;
            else
                failure.push_back("El libro no se guardó en " + name + ": " + FolderRefusal(err, folder) + ".");
        }
    }
    if (writeThrough) {
        // What the open file held is known before it is written.
        if (auto* open = dynamic_cast<TBookFileStream*>(book.BookFileStream()))
            open->WaitForDigest();
        // The backup is a copy: a second name of the file would change with it.
        if (book.KeepBackup && bak != target) {
            if (const int err = CopyAsBackup(target, bak); err != 0)
                msg.ShowWarning("No se pudo hacer la copia de seguridad " + bak + " del libro: "
                                + FolderRefusal(err, FolderOfPath(bak)) + ".\rEl libro se guarda de todos modos.");
        }
        failure = WriteThrough(book, work, name, target);
        platform::removeFile(work);
    }
    if (!failure.empty()) {
        // The book stays in the program as it was before the save; no file
        // the user may be told about is left to a clean-up.
        platform::removeFile(work);
        errors = failure;
        errors.push_back(kKeptInProgram);
        book.SetSaveNeedsOtherName(true);
        book.RestoreHeader(headerBefore);
        RestorePlaces(places);
        book.SetModified(modifiedBefore);
        GiveViewsBack(book, held);
        return false;
    }
    const std::string& loadName = name;
    platform::syncFolder(folder);

    // The page passwords go with the book (never over the file just saved).
    const std::string passwords = BookFile::ChangeFileExt(loadName, ".tsp");
    if (passwords != book.PasswordFile() && passwords != loadName && IsExistingFile(book.PasswordFile())) {
        if (CopyFileOverwrite(book.PasswordFile(), passwords))
            book.SetPasswordFile(passwords);
        else
            errors.push_back(std::string(kWriteError).append(" ").append(passwords));
    }

    if (sameFile || !emergency) {
        // The editor's lock on the book is the one the save holds on the
        // file it wrote, so no other editor comes in between; written
        // through, the book's file and its lock stay.
        std::unique_ptr<TFileLock> lock = writeThrough ? book.TakeEditLock() : std::move(workLock);
        book.Clear();
        if (book.EditLocking() && lock)
            book.SetEditLock(std::move(lock));
        if (!LoadBookWhileSaving(book, loadName))
            errors.push_back("Error al leer el archivo:  " + loadName);
    } else {
        RestorePlaces(places);
    }
    GiveViewsBack(book, held);
    return errors.empty();
}
