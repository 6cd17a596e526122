// Reading book files: the header and directory, loading a book, and the
// peeks into other books' files.
#include "book/uNXHfile.h"
#include "book/uBookFileStream.h"
#include "book/uNXHobjectIO.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "foundation/u3Utils_text.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Streams.h"
#include "platform/WaitCursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The unsupported-format message, with the web site that offers newer versions.
const char* const kUnsupportedText =
    "Archivo sin apoyo.\rContacte https://tome.example.org para obtener una versión más recientedel programa.";

const char* const kOldVersionText =
    "Attenzione: file salvato con una versione del programma\ranteriore alla 0.98. Non più supportato. UNSUPPORTED\r";

// Every stored record carries at least its data position and subtype.
constexpr int32_t kMinStoredRecord = 5;
// Object ids keep the index in 24 bits.
constexpr int32_t kMaxObjectsPerType = 0x1000000;

// The page views let go of their controls: only the deferred deletions are
// run, never input, so no command can start inside the load.
void LetViewsGo()
{
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

enum class PathKind { Missing, RegularFile, Other };

// What a path names, links followed. Only a regular file is opened as a
// book: a folder cannot be read, and a pipe or a device could block the
// open or never end.
PathKind KindOf(const std::string& name)
{
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        return PathKind::Missing;
    return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

bool FileExists(const std::string& name)
{
    return KindOf(name) == PathKind::RegularFile;
}

// Keeps the book's index of stored file names for the objects a load
// appends (RAII).
class StoredNameIndex {
public:
    explicit StoredNameIndex(TNXHset& book) : m_book(book) { m_book.BeginStoredNameIndex(); }
    ~StoredNameIndex() { m_book.EndStoredNameIndex(); }
    StoredNameIndex(const StoredNameIndex&) = delete;
    StoredNameIndex& operator=(const StoredNameIndex&) = delete;

private:
    TNXHset& m_book;
};

// The directory that follows a header already read (and checked for the
// number of entries). Every count, size and offset must describe records
// that lie inside the record area, the record area must lie inside the
// file, and no record may belong to two types (a writer puts each type's
// records in a block of its own); anything else is a damaged file. So
// every loaded object has record bytes of its own, and a load makes no
// more objects than the file has room for.
bool ReadDirectory(TStream& s, const TBookHeader& h, int64_t fileSize, TBookDirectory& d)
{
    d = TBookDirectory{};
    d.entries = h.Get(BookHdr::TypeCount) + 1;
    if (d.entries > kMaxDirectoryEntries)
        return false;
    s.SetPosition(kBookHeaderSize);
    for (int t = 0; t < d.entries; ++t) {
        d.offset[static_cast<size_t>(t)] = s.ReadInteger();
        d.size[static_cast<size_t>(t)] = s.ReadInteger();
        d.count[static_cast<size_t>(t)] = s.ReadInteger();
    }
    d.recordAreaStart = kBookHeaderSize + 12 * static_cast<int64_t>(d.entries) + 4;
    d.recordAreaSize = s.ReadInteger();
    if (d.recordAreaSize < 0 || d.recordAreaStart + d.recordAreaSize > fileSize)
        return false;
    for (int t = 0; t < d.entries; ++t) {
        const int64_t count = d.count[static_cast<size_t>(t)];
        const int64_t size = d.size[static_cast<size_t>(t)];
        const int64_t offset = d.offset[static_cast<size_t>(t)];
        if (count < 0 || count > kMaxObjectsPerType)
            return false;
        if (count == 0)
            continue;
        if (size < kMinStoredRecord || offset < 0 || offset > d.recordAreaSize
            || count * size > d.recordAreaSize - offset)
            return false;
    }
    std::vector<std::pair<int64_t, int64_t>> blocks; // [offset, end) of each type's records
    for (int t = 0; t < d.entries; ++t) {
        const size_t ti = static_cast<size_t>(t);
        if (d.count[ti] > 0)
            blocks.emplace_back(d.offset[ti], d.offset[ti] + static_cast<int64_t>(d.count[ti]) * d.size[ti]);
    }
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].first < blocks[i - 1].second)
            return false;
    d.blobAreaStart = d.recordAreaStart + d.recordAreaSize;
    return true;
}

// Brings the header of a version-1 book up to date.
void UpgradeOldHeader(TNXHset& book)
{
    TBookHeader& h = book.Header();
    h.Set(BookHdr::Author, "");
    h.Set(BookHdr::Copyright, "");
    h.Set(BookHdr::Company, "");
    h.Set(BookHdr::EditPassword, "");
    const std::string base = BookFile::ChangeFileExt(BookText::BaseName(book.NXHFileName()), "");
    h.Set(BookHdr::ExportPrefix, BookFile::SafePrefix(base).substr(0, 8));
    h.Set(BookHdr::HeaderPage, -1);
    h.Set(BookHdr::FooterPage, -1);
    h.Set(BookHdr::ChapterTree, 0);
    h.Set(BookHdr::PrototypeTree, 0);
    h.Set(BookHdr::BackgroundColor, 0xF0F0F0);
    h.Set(BookHdr::TextColor, 0);
    h.Set(BookHdr::LinkColor, 0xFF0000);
    h.Set(BookHdr::VisitedColor, 0x0000FF);
    h.Set(BookHdr::BackgroundImage, -1);
    h.Set(BookHdr::Language, 1033);
}

// Old clickable maps (type 6) become images and old file links (type 2)
// embedded files; the book keeps each old id with its new one.
// Each goes to its own index in the new list when that slot is free, else
// to the first free slot. Slots are only filled here, so the search for a
// free slot goes on from where the last one stopped: the whole conversion
// is linear in the sizes of the two lists.
void ConvertOldObjects(TNXHset& book, int fromType, int toType)
{
    const int32_t counter = book.SaveCounter();
    auto freeSlot = [&](int32_t i) {
        const TNXHoggetto* e = book.ObjectAt(toType, i);
        return !e || e->IsFree();
    };
    int32_t firstFree = 0;
    for (int j = 0; j < book.ObjectCount(fromType); ++j) {
        TNXHoggetto* o = book.ObjectAt(fromType, j);
        if (!o || o->IsFree())
            continue;
        const int32_t oldId = o->GetId();
        // The old list lets go of the object; the new one takes it.
        std::unique_ptr<TNXHoggetto> owned = book.TakeObject(fromType, j);
        owned->SetRegistered(false);
        owned->SetType(static_cast<uint8_t>(toType));
        const int32_t count = book.ObjectCount(toType);
        int32_t slot = j;
        if (j >= count || !freeSlot(j)) {
            while (firstFree < count && !freeSlot(firstFree))
                ++firstFree;
            slot = firstFree;
        }
        if (slot > 0xFFFFFF)
            continue; // no id left for it
        TNXHoggetto* raw = owned.get();
        book.PutObject(toType, slot, std::move(owned));
        if (toType == 5) {
            raw->Rec().SetInt32At(662, IdIndex(oldId));
            raw->Rec().SetByteAt(666, 0);
            raw->Rec().SetInt32At(77, counter - 1);
        }
        book.OldIds().push_back(oldId);
        book.NewIds().push_back(raw->GetId());
    }
    book.ClearList(fromType);
}

bool LoadBookWork(TNXHset& book, const std::string& name)
{
    switch (KindOf(name)) {
    case PathKind::Missing:
        if (const std::string refusing = platform::folderRefusingPath(name); !refusing.empty())
            BookServices::Messages().ShowWarning(platform::folderRefusalText(name, refusing));
        else
            BookServices::Messages().ShowWarning(name + " no existe");
        return false;
    case PathKind::Other:
        BookServices::Messages().ShowWarning(name + " no es un archivo");
        return false;
    case PathKind::RegularFile:
        break;
    }
    LetViewsGo();
    // A save hands over the lock it took on the file it wrote.
    std::unique_ptr<TFileLock> heldLock = book.TakeEditLock();
    book.Clear();
    LetViewsGo();
    bool ok = false;
    {
        platform::TWaitCursor cursor;
        try {
            book.SetPasswordFile(BookFile::ChangeFileExt(name, ".tsp"));
            auto file = std::make_unique<TBookFileStream>(name);
            // Only a program that edits the book can save it.
            file->SetSaveAvailable(book.EditLocking());
            TStream* stream = file.get();
            if (book.EditLocking()) {
                if (!heldLock || !heldLock->Identity().SameFile(file->Opened()))
                    heldLock = std::make_unique<TFileLock>(name);
                if (heldLock->Held())
                    book.SetEditLock(std::move(heldLock));
                else
                    book.SetLockedByOther(heldLock->Busy());
            }
            heldLock.reset();
            book.SetBookFileStream(std::move(file), 0);
            book.SetFileNameField(name);
            if (ReadBookHeader(book)) {
                const TBookDirectory& d = book.Directory();
                book.OldIds().clear();
                book.NewIds().clear();
                const bool styles = d.entries >= 18 && d.count[17] >= 1;
                if (!styles)
                    book.CreateDefaultStyles();
                // Page texts and the other blobs that are not pictures or
                // files are taken into memory now, so that nothing the user
                // edits depends on the file later. Each is taken at most
                // once: more than the blob area in all means records of a
                // damaged file share their blobs.
                book.SetLoadCopyBudget(d.blobAreaStart >= 0 ? stream->Size() - d.blobAreaStart : 0);
                const int last = std::min<int>(d.entries - 1, 26);
                // Records are read a block at a time (the record area lies
                // inside the file, as the directory was checked), each then
                // taken from memory; the block buffer is reused.
                constexpr int64_t kRecordBlock = 256 * 1024;
                std::string block;
                std::optional<StoredNameIndex> names(std::in_place, book);
                const int64_t fileSize = stream->Size();
                for (int t = 0; t <= last; ++t) {
                    const size_t ti = static_cast<size_t>(t);
                    const int64_t size = d.size[ti];
                    int32_t blockFirst = 0;
                    int32_t blockCount = 0;
                    // Records longer than a block (only their first bytes
                    // count) are read one by one.
                    const bool oneByOne = size > kRecordBlock;
                    for (int32_t j = 0; j < d.count[ti]; ++j) {
                        const int64_t at = d.recordAreaStart + d.offset[ti] + static_cast<int64_t>(j) * size;
                        if (!oneByOne && j >= blockFirst + blockCount) {
                            blockFirst = j;
                            blockCount = static_cast<int32_t>(
                                std::clamp<int64_t>(kRecordBlock / size, 1, d.count[ti] - static_cast<int64_t>(j)));
                            block.resize(static_cast<size_t>(blockCount * size));
                            stream->SetPosition(at);
                            stream->ReadBuffer(block.data(), static_cast<int64_t>(block.size()));
                        }
                        std::unique_ptr<TNXHoggetto> o =
                            t == 0 ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
                        if (t != 0)
                            o->SetType(static_cast<uint8_t>(t));
                        o->SetOwner(&book);
                        o->SetIndex(j);
                        if (oneByOne) {
                            stream->SetPosition(at);
                            ReadObjectRecord(*o, *stream, d.size[ti]);
                        } else {
                            const char* record = block.data() + static_cast<int64_t>(j - blockFirst) * size;
                            ReadObjectRecord(*o, record, *stream, d.size[ti], fileSize);
                        }
                        book.AppendObject(t, std::move(o));
                    }
                }
                names.reset();
                book.SetLoadCopyBudget(-1);
                // The digest of the file as opened compares each piece of
                // data left in the file on its own bytes.
                if (auto* bookFile = dynamic_cast<TBookFileStream*>(book.BookFileStream())) {
                    std::vector<int64_t> places;
                    for (int t = 0; t <= last; ++t)
                        for (int32_t j = 0; j < book.ObjectCount(t); ++j)
                            if (const TNXHoggetto* o = book.ObjectAt(t, j); o && o->DataInBookFile()) {
                                places.push_back(o->BookFileDataPos());
                                places.push_back(o->BookFileDataPos() + o->BookFileDataSize());
                            }
                    bookFile->StartDigest(std::move(places));
                }
                if (book.Version() == 1) {
                    ConvertOldObjects(book, 6, 5);
                    ConvertOldObjects(book, 2, 3);
                }
                if (styles)
                    book.SetDefaultStyles(book.ObjectAt(17, 0), book.ObjectAt(17, 1));
                const int32_t pages = book.ObjectCount(0);
                TBookHeader& h = book.Header();
                if (h.Get(BookHdr::CoverPage) < 0 || h.Get(BookHdr::CoverPage) >= pages)
                    h.Set(BookHdr::CoverPage, 0);
                if (h.Get(BookHdr::SummaryPage) < 0 || h.Get(BookHdr::SummaryPage) >= pages)
                    h.Set(BookHdr::SummaryPage, 0);
                ok = true;
            } else if (stream->Size() == 0) {
                book.NewBook();
                const std::string base = BookFile::ChangeFileExt(BookText::BaseName(name), "");
                book.SetExpPrefix(BookFile::SafePrefix(base).substr(0, 8));
                ok = true;
            }
            book.SetFileNameField(name);
            if (book.OnAfterNew)
                book.OnAfterNew(&book);
        } catch (const std::exception&) {
            ok = false;
        }
        book.SetLoadCopyBudget(-1);
    }
    if (!ok) {
        book.NewBook();
        BookServices::Messages().ShowInfo("Error al leer el archivo:  " + name);
    }
    book.SetModified(false);
    return ok;
}

} // namespace

// Used by SaveBook to load the file it wrote (it holds the book already).
bool LoadBookWhileSaving(TNXHset& book, const std::string& name)
{
    return LoadBookWork(book, name);
}

namespace BookFile {

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    const size_t cut = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
    return path.substr(0, cut) + ext;
}

std::string SafePrefix(const std::string& name)
{
    // File names come as UTF-8: each character, not each byte, counts.
    const std::string bytes = platform::Utf8ToCodePage(name, BookServices::Environment().LocaleAnsiCodePage());
    return BookText::Lower(MakeSafeName(KeepAlphanumeric(bytes)));
}

std::string ExportFilePrefix(const std::string& stored)
{
    std::string out = stored;
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    return out;
}

std::string UnsupportedText()
{
    return kUnsupportedText;
}

std::string FileBehindLinks(const std::string& name)
{
    std::string path = name;
    // As many links as the system follows in one open.
    // The names' bytes as they are: a name need not be UTF-8.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's folder.
        if (target[0] != '/' && path.rfind('/') != std::string::npos)
            target = path.substr(0, path.rfind('/') + 1) + target;
        path = target;
    }
    return path;
}

bool IsReadOnlyFile(const std::string& name)
{
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mode counts even for a user who may write anything.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.c_str(), W_OK) != 0;
}

} // namespace BookFile

bool HasBookMagic(const std::string& firstBytes)
{
    return firstBytes.size() >= 4 && BookText::Upper(firstBytes.substr(0, 4)) == "KOVO";
}

bool ReadBookHeader(TNXHset& book)
{
    TStream* s = book.BookFileStream();
    if (!s)
        return false;
    try {
        const int64_t fileSize = s->Size();
        if (fileSize < kBookHeaderSize)
            return false;
        TBookHeader& h = book.Header();
        s->SetPosition(0);
        s->ReadBuffer(h.Data(), kBookHeaderSize);
        if (!HasBookMagic(h.Get(BookHdr::Magic))) {
            BookServices::Messages().ShowInfo("Formato no reconocido.");
            return false;
        }
        const int version = h.Get(BookHdr::Version);
        if (version == 1) {
            if (h.Get(BookHdr::TypeCount) < 8) {
                BookServices::Messages().ShowInfo(kOldVersionText);
                return false;
            }
            UpgradeOldHeader(book);
        }
        if (version > 2) {
            BookServices::Messages().ShowError(BookFile::UnsupportedText());
            return false;
        }
        if (version != 1)
            h.Set(BookHdr::Version, 2);
        if (h.Get(BookHdr::TypeCount) > 26) {
            BookServices::Messages().ShowInfo(BookFile::UnsupportedText());
            return false;
        }
        TBookDirectory& d = book.Directory();
        if (!ReadDirectory(*s, h, fileSize, d))
            return false;
        book.SetBlobAreaStart(d.blobAreaStart);
        return true;
    } catch (const ETomeError&) {
        return false;
    }
}

void ClearDeadTempFolders();

bool LoadBook(TNXHset& book, const std::string& name)
{
    if (book.FileBusy())
        return false;
    TBookFileBusy guard(book);
    // A book that a program which died was writing through gets its old
    // bytes back before it is read.
    ClearDeadTempFolders();
    return LoadBookWork(book, name);
}

bool TNXHset::SetNXHFileName(const std::string& path)
{
    if (OnBeforeNew)
        OnBeforeNew(this);
    TakeNewSerial();
    return LoadBook(*this, path);
}

// --- other books ----------------------------------------------------------------

std::string OtherBookPageFileName(const std::string& file, int32_t id, const std::string& suffix)
{
    if (id < 0 || !FileExists(file))
        return {};
    try {
        TFileStream s(file, TFileStream::fmOpenRead);
        TBookHeader h;
        s.ReadBuffer(h.Data(), kBookHeaderSize);
        if (h.Get(BookHdr::Version) < 2)
            return "LinkToOldHypertext" + suffix;
        const std::string prefix = BookFile::ExportFilePrefix(h.Get(BookHdr::ExportPrefix));
        if (id == h.Get(BookHdr::CoverPage))
            return prefix + "_index" + suffix;
        return prefix + "_" + IntToHexLower(static_cast<uint32_t>(id), 6) + suffix;
    } catch (const std::exception&) {
        return {};
    }
}

bool ReadOtherBookDirectory(TStream& stream, TBookHeader& header, TBookDirectory& directory)
{
    try {
        const int64_t fileSize = stream.Size();
        if (fileSize < kBookHeaderSize)
            return false;
        // The header and the longest directory in one read, then taken
        // from memory field by field.
        stream.SetPosition(0);
        TMemoryStream head(stream.ReadBytes(std::min<int64_t>(fileSize, RecordAreaStart(kMaxDirectoryEntries - 1))));
        head.ReadBuffer(header.Data(), kBookHeaderSize);
        if (header.Get(BookHdr::Version) > 2 || header.Get(BookHdr::TypeCount) + 1 > kMaxDirectoryEntries)
            return false;
        return ReadDirectory(head, header, fileSize, directory);
    } catch (const std::exception&) {
        return false;
    }
}

std::string OtherBookPageTitle(const std::string& file, int32_t id)
{
    if (id < 0 || !FileExists(file))
        return {};
    try {
        TFileStream s(file, TFileStream::fmOpenRead);
        TBookHeader h;
        TBookDirectory d;
        if (!ReadOtherBookDirectory(s, h, d))
            return {};
        const int t = static_cast<int>((static_cast<uint32_t>(id) >> 24) & 127);
        const int32_t i = IdIndex(id);
        if (t >= d.entries || i >= d.count[static_cast<size_t>(t)])
            return {};
        const size_t ti = static_cast<size_t>(t);
        TObjectRecord r;
        s.SetPosition(d.recordAreaStart + d.offset[ti] + static_cast<int64_t>(i) * d.size[ti]);
        s.ReadBuffer(r.Data(), std::min(d.size[ti], kRecordBufferSize));
        // Only a page has its title there.
        return id < 0x1000000 ? r.Get(RecPage::Title) : std::string();
    } catch (const std::exception&) {
        return {};
    }
}
