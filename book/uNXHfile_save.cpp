// Saving a book. The book is written to a work file beside the target
// (records through "tab1.tmp", blobs through "tab2.tmp" in the book's "tmpa"
// folder); only a work file written and flushed without error replaces the
// target, by one rename in the target's folder. The old file therefore
// survives every failure as it was. While loaded, the book keeps its file
// open and reads blobs from it; a rename over an open file leaves the open
// file readable, so the book is cleared and loaded again after the rename.
#include "book/uNXHfile.h"
#include "book/uNXHobjectIO.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/uMsgDir.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool LoadBookWhileSaving(TNXHset& book, const std::string& name);

namespace {

const char* const kShareProblem = "Error de compartición de recursos, sólo lectura ó no hay espacio en el disco.";
const char* const kShareQuestion =
    "Error de compartición de recursos, sólo lectura ó no hay espacio en el disco.\rCierre los programas que "
    "utilizan el archivo, luego escoja \"Sí\" para intentar de nuevo.\r";
const char* const kWriteError = "Error al escribir el archivo:";

bool FileExists(const std::string& name)
{
    const QFileInfo fi(QString::fromStdString(name));
    return fi.exists() && !fi.isDir();
}

// Two names of one file: the same path, or the same file on the disk.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    const QFileInfo fa(QString::fromStdString(a));
    const QFileInfo fb(QString::fromStdString(b));
    if (fa.absoluteFilePath() == fb.absoluteFilePath())
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

std::string FolderOfPath(const std::string& path)
{
    const std::string f = BookText::FolderOf(path);
    return f.empty() ? std::string("./") : f;
}

// Reserves a work file in the target's folder ("thefile0.tmp",
// "thefile1.tmp", ...): created new, never an existing file.
std::string ReserveWorkFile(const std::string& folder)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string path = folder + "thefile" + std::to_string(n) + ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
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
    if (err == ENOSPC)
        r += ": no hay espacio en el disco.";
    else if (err == EDQUOT)
        r += ": cuota de disco excedida.";
    else if (err != 0)
        r += std::string(": ") + std::strerror(err);
    return r;
}

// The previous file as "<name>.bak": a second name of the same file made
// under a temporary name and moved onto the ".bak", so that an older backup
// goes only when the new one is there. A copy where links are not possible.
void MakeBackup(const std::string& name)
{
    const std::string bak = BookFile::ChangeFileExt(name, ".bak");
    if (bak == name)
        return;
    const std::string tmp = bak + ".new";
    platform::removeFile(tmp);
    if (platform::linkFile(name, tmp) == 0) {
        if (platform::renameFile(tmp, bak) != 0)
            platform::removeFile(tmp);
        return;
    }
    CopyFileOverwrite(name, bak);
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

// Writes the whole book to `out`; records and blobs pass through the work
// files. Objects of a loaded file get their data places remembered.
void WriteBookTo(TNXHset& book, TFileStream& out, const std::string& tab1, const std::string& tab2,
                 std::vector<PlaceSnapshot>& places)
{
    std::vector<std::string>& errors = book.ErrorList();
    TFileStream records(tab1, TFileStream::fmCreate);
    TFileStream blobs(tab2, TFileStream::fmCreate);
    out.WriteBuffer(book.Header().Data(), kBookHeaderSize);
    TObjectWriteSession session;
    for (int t = 0; t <= 25; ++t) {
        const int size = ObjectRecordSize(static_cast<uint8_t>(t));
        // A type without record bytes stores nothing of its objects.
        const int32_t count = size > 0 ? (book.ObjectCount(t) & 0xFFFFFF) : 0;
        out.WriteInteger(static_cast<int32_t>(records.Position()));
        out.WriteInteger(size);
        out.WriteInteger(count);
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
                WriteObject(*filler, records, blobs, &errors, session);
                continue;
            }
            if (o->DataInBookFile()) {
                const TBlobPlaces p = BlobPlacesOf(o->Type());
                if (p.HasData())
                    places.push_back({o, o->Rec().Int32At(p.dataPos), o->Rec().Int32At(p.dataSize)});
            }
            WriteObject(*o, records, blobs, &errors, session);
        }
    }
    if (!errors.empty())
        return;
    const int64_t recordBytes = records.Position();
    // Records keep blob places and sizes in 32 bits: a larger book cannot
    // be stored and is refused rather than written with wrapped places.
    if (recordBytes > INT32_MAX || blobs.Position() > INT32_MAX)
        throw EWriteError("El libro pasa de 2 GB y no se puede guardar en un archivo de libro");
    out.WriteInteger(static_cast<int32_t>(recordBytes));
    if (recordBytes > 0) {
        records.SetPosition(0);
        out.CopyFrom(records, recordBytes);
    }
    const int64_t blobBytes = blobs.Position();
    if (blobBytes > 0) {
        blobs.SetPosition(0);
        out.CopyFrom(blobs, blobBytes);
    }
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

} // namespace

bool SaveBook(TNXHset& book, const std::string& name, int version, bool emergency)
{
    if (book.FileBusy())
        return false;
    TBookFileBusy guard(book);
    TBookMessages& msg = BookServices::Messages();
    std::vector<std::string>& errors = book.ErrorList();
    errors.clear();
    if (name.empty()) {
        msg.ShowError("¡Nombre de archivo inválido!");
        return false;
    }
    if (book.OnBeforeNew)
        book.OnBeforeNew(&book);
    const bool sameFile = SameFile(name, book.NXHFileName());

    const std::string folder = FolderOfPath(name);
    QDir().mkpath(QString::fromStdString(folder));

    // The probe: can a file be made beside the target?
    std::string work = ReserveWorkFile(folder);
    if (work.empty() || !Probe(work)) {
        if (!work.empty())
            platform::removeFile(work);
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
    const std::string tmpa = book.GetTempFolder() + "tmpa/";
    const std::string tab1 = tmpa + "tab1.tmp";
    const std::string tab2 = tmpa + "tab2.tmp";
    bool written = false;
    if (!out) {
        errors.push_back(kWriteError);
    } else {
        try {
            QDir().mkpath(QString::fromStdString(tmpa));
            TBookEnvironment& env = BookServices::Environment();
            TBookHeader& h = book.Header();
            h.Set(BookHdr::TypeCount, 25);
            h.Set(BookHdr::Version, static_cast<int16_t>(version));
            h.Set(BookHdr::SaveCounter, h.Get(BookHdr::SaveCounter) + 1);
            h.Set(BookHdr::PixelsPerInch, static_cast<int16_t>(env.ScreenPixelsPerInch()));
            if (book.GetExpPrefix().empty())
                book.SetExpPrefix(BookFile::SafePrefix(BookText::BaseName(name)).substr(0, 16));
            if (h.Get(BookHdr::Title) == "Sin T\xEDtulo")
                h.Set(BookHdr::Title, platform::Utf8ToCodePage(BookFile::ChangeFileExt(BookText::BaseName(name), "."),
                                                               env.LocaleAnsiCodePage()));
            book.ComputeHeaderSeal();
            WriteBookTo(book, *out, tab1, tab2, places);
            written = errors.empty();
        } catch (const std::exception& e) {
            const int err = errno;
            errors.push_back(kWriteError);
            errors.push_back(Reason(e, err));
            written = false;
        }
    }
    out.reset();
    platform::removeFile(tab1);
    platform::removeFile(tab2);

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
    if (FileExists(name)) // the new file keeps the old one's permissions
        QFile::setPermissions(QString::fromStdString(work), QFile::permissions(QString::fromStdString(name)));

    // Into place: the previous file becomes the ".bak", the work file the file.
    std::string loadName = name;
    if (book.KeepBackup && FileExists(name))
        MakeBackup(name);
    while (platform::renameFile(work, name) != 0) {
        std::string question = kShareQuestion;
        question.append("Escoja \"No\" para usar el documento en\"").append(work).append("\"");
        if (msg.AskYesNo(question) != idYes) {
            // The new book stays beside the target under the work file name.
            errors.push_back(kShareProblem);
            loadName = work;
            break;
        }
    }
    platform::syncFolder(folder);

    // The page passwords go with the book (never over the file just saved).
    const std::string passwords = BookFile::ChangeFileExt(loadName, ".tsp");
    if (passwords != book.PasswordFile() && passwords != loadName && FileExists(book.PasswordFile())) {
        if (CopyFileOverwrite(book.PasswordFile(), passwords))
            book.SetPasswordFile(passwords);
        else
            errors.push_back(std::string(kWriteError).append(" ").append(passwords));
    }

    if (sameFile || !emergency) {
        book.Clear();
        if (!LoadBookWhileSaving(book, loadName))
            errors.push_back("Error al leer el archivo:  " + loadName);
    } else {
        RestorePlaces(places);
    }
    GiveViewsBack(book, held);
    return errors.empty();
}
