/*
 * Moves the objects of a book between streams and memory. Reading copies a fixed record into the
 * object, fills in what a short record lacks, then attaches the data and attributes the record
 * points to. Writing goes the other way round: data and attributes go to the blob stream first,
 * because their positions and sizes must be in the record before it is written. WriteData is the
 * common source of an object's bytes for the book, for a file on disk and for the object stream.
 * The last functions decipher protected pages, sharing the password slot byte of the page record
 * with the writing code.
 */
#include "book/uNXHobjectIO.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "book/uNXHtext.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/FileFaults.h"
#include "platform/Folders.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// For these types reading only notes where the data lies in the book file; the data of other types
// is copied into memory.
bool IsFileType(uint8_t t) { return t == 2 || t == 3 || t == 5 || t == 6; }

// A blob entry is usable when it lies wholly inside the file.
bool BlobInside(int64_t start, int64_t pos, int64_t size, int64_t fileSize)
{
    // The size is compared with what is left after the start, not added to it, so a huge size
    // cannot overflow the sum. With a file of 1000, start 100 and pos 850, 50 bytes are left: size
    // 50 passes and 51 fails. An empty blob exactly at the end passes.
    return pos >= 0 && size >= 0 && start >= 0 && start + pos <= fileSize && size <= fileSize - (start + pos);
}

std::string DamageText(const TNXHoggetto& o, const char* what)
{
    return std::string("Objeto dañado en el archivo del libro (objeto #") + std::to_string(o.Index()) + ", tipo "
        + std::to_string(o.Type()) + "): " + what + " fuera del archivo; se omiten.";
}

// The caller has checked that the region lies inside the file; a read
// that still comes short raises.
std::unique_ptr<TMemoryStream> CopyRegion(TStream& file, int64_t pos, int64_t size)
{
    file.SetPosition(pos);
    // The caller's bounds check also limits this allocation, since size can be no larger than the
    // file.
    std::string bytes(static_cast<size_t>(size), '\0');
    file.ReadBuffer(bytes.data(), size);
    return std::make_unique<TMemoryStream>(std::move(bytes));
}

void Report(std::vector<std::string>* errors, const std::string& text)
{
    // With a list the caller decides what to do with the problems and nothing pops up; without one
    // the user sees the message at once.
    if (errors)
        errors->push_back(text);
    else
        BookServices::Messages().ShowError(text);
}

// The floating position block travels as the attribute header.
void LoadFloatPosition(TNXHoggetto& o)
{
    TMemoryStream* a = o.AttrStream();
    // The attributes must hold at least the 4-byte length and the 20 bytes of the block; anything
    // shorter is left as it is.
    if (!o.IsFloating() || !a || a->Size() < 24)
        return;
    const std::string& b = a->Bytes();
    // The length is little-endian: bytes 20, 0, 0, 0 give 20. The casts to unsigned keep bytes
    // above 127 from sign-extending into the higher ones.
    const uint32_t n = static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8)
        | (static_cast<uint8_t>(b[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24);
    if (n != 20)
        return;
    o.Rec().Set(RecPicture::FloatBlock, b.substr(4, 20));
    // The block moves to the record and the length becomes 0, so the stream keeps its form of
    // length, block, text. An attribute of 30 bytes (4 + 20 + 6 of text) becomes 10 bytes (4 + 6),
    // from which StoreFloatPosition finds the text again.
    std::string rest = std::string(4, '\0') + b.substr(24);
    o.SetAttrStream(std::make_unique<TMemoryStream>(std::move(rest)));
}

void StoreFloatPosition(TNXHoggetto& o)
{
    std::string text;
    if (TMemoryStream* a = o.AttrStream()) {
        const std::string& b = a->Bytes();
        if (b.size() >= 4) {
            const uint32_t n = static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8)
                | (static_cast<uint8_t>(b[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24);
            // Whatever block the stream holds is skipped, so storing twice gives the same result:
            // the first time the length is 0 and the text starts at 4, the second time it is 20
            // and the text starts at 24. The sum is made in 64 bits so that a length near the
            // 32-bit limit cannot wrap and pass.
            if (static_cast<uint64_t>(n) + 4 <= b.size())
                text = b.substr(4 + n);
        }
    }
    TMemoryStream ms;
    ms.WriteInteger(20);
    ms.WriteBytes(o.Rec().Get(RecPicture::FloatBlock));
    ms.WriteBytes(text);
    // The rebuilt stream replaces the object's attributes, which is why this must run before
    // WriteAttr copies them out.
    o.SetAttrStream(std::make_unique<TMemoryStream>(ms.TakeBytes()));
}

} // namespace

// --- reading ----------------------------------------------------------------

void ReadObjectRecord(TNXHoggetto& o, TStream& file, int storedSize)
{
    // If the read below raises, the record holds only filler and nothing of its former content.
    o.Rec().Fill(0xFF);
    char record[kRecordBufferSize];
    // A negative size reads nothing and an oversized one is cut to the buffer. The file is not
    // left at the next record, because loading blobs moves its position; a caller reading records
    // in a row must seek to each one.
    const int n = std::max(0, std::min(storedSize, kRecordBufferSize));
    file.ReadBuffer(record, n);
    ReadObjectRecord(o, record, file, storedSize);
}

// Works on a record already in memory. storedSize is the length the record had in the file and
// decides which fields get defaults; a negative knownFileSize means the size is asked of the file
// when first needed.
void ReadObjectRecord(TNXHoggetto& o, const char* record, TStream& file, int storedSize, int64_t knownFileSize)
{
    TObjectRecord& r = o.Rec();
    // Bytes beyond a short record stay 0xFF, so a missing signed number reads as -1. The cases
    // below replace this filler where another default is needed.
    r.Fill(0xFF);
    const int n = std::max(0, std::min(storedSize, kRecordBufferSize));
    if (n > 0)
        std::memcpy(r.Data(), record, static_cast<size_t>(n));

    TNXHset* book = o.Owner();
    const int32_t counter = book ? book->SaveCounter() : 0;
    const uint8_t type = o.Type();
    bool toFree = false;
    // Without a book there is nothing to be unique against, so the name is just cut down to its
    // last part.
    auto uniqueName = [&](const std::string& name) {
        return book ? book->UniqueStoredFileName(name) : BookText::BaseName(name);
    };

    switch (type) {
    case 0:
        // All these fields are set for a short record, whatever it held there, so none is left as
        // filler. Slot 0 marks the page as unprotected, and markup format 1 is the value that
        // later sends it through UpgradeMarkup.
        if (storedSize < 243) {
            r.Set(RecPage::Language, 1034);
            r.Set(RecPage::MarkupFormat, 1);
            // One less than the book's save counter, so the stamp differs from the current count;
            // without a book it becomes -1.
            r.Set(RecPage::ChangeStamp, counter - 1);
            r.Set(RecPage::Byte200, 0);
            r.Set(RecPage::SlideDelay, 5);
            r.Set(RecPage::Int223, -1);
            r.Set(RecPage::NextSlide, -1);
            r.Set(RecPage::HeaderPage, -1);
            r.Set(RecPage::FooterPage, -1);
            r.Set(RecPage::PasswordSlot, 0);
        }
        break;
    case 1: {
        const uint8_t s = o.Subtype();
        // Subtypes 5 to 8 are kept as stored. For others the subtype is taken from how the address
        // begins, and an address with none of these beginnings keeps the subtype it had.
        if (s < 5 || s > 8) {
            const std::string a = r.Get(RecLink::Address);
            if (a.rfind("vorta:", 0) == 0)
                o.SetSubtype(RecLink::BookLink);
            else if (a.rfind("http:", 0) == 0)
                o.SetSubtype(RecLink::WebAddress);
            else if (a.rfind("mailto:", 0) == 0)
                o.SetSubtype(RecLink::Mail);
        }
        break;
    }
    case 2: case 3:
        if (storedSize < 93) {
            r.Set(RecFile::ChangeStamp, counter - 1);
            r.Set(RecFile::FileName, uniqueName(r.Get(RecFile::FileName)));
        }
        break;
    case 5:
        if (storedSize < 667) {
            // Tested before the next step, which replaces the name. The object is only marked here
            // and freed at the very end, after its blobs have been handled.
            if (r.Get(RecImage::FileName).empty())
                toFree = true;
            r.Set(RecImage::FileName, uniqueName(r.Get(RecImage::FileName)));
            r.Set(RecImage::ZonesFlag, -1);
            r.Set(RecImage::HasZones, 0);
            r.Set(RecImage::ChangeStamp, counter - 1);
        }
        break;
    case 6:
        // Unlike the types above, the name is made unique at each read, whatever the length of the
        // record.
        r.Set(RecImage::FileName, uniqueName(r.Get(RecImage::FileName)));
        break;
    case 8:
        if (storedSize < 220) {
            r.Set(RecTable::Byte219, 1);
            r.Set(RecTable::WidthPixels, 300);
            r.FillRange(RecTable::ColumnKinds.offset, RecTable::ColumnKinds.size, 0);
            // Column sizes of one byte are widened to two in the same place, so the old bytes must
            // be copied first: with 10, 20, 30 stored, writing the first column already covers the
            // byte that held 20. The cast to unsigned keeps a width of 200 from turning into -56.
            const std::string old = r.BytesAt(RecTable::ColumnSizes, RecTable::MaxColumns);
            for (int i = 0; i < RecTable::MaxColumns; ++i)
                r.SetInt16At(RecTable::ColumnSizes + 2 * i, static_cast<uint8_t>(old[static_cast<size_t>(i)]));
            r.Set(RecTable::WidthInPercent, 1);
        }
        break;
    case 22:
        if (storedSize < 195)
            r.Set(RecButton::ImageWidth, static_cast<int16_t>(0xFFFF));
        break;
    case 24: {
        const uint8_t s = o.Subtype();
        if (s != 5 && s != 6) {
            const int32_t m = r.Get(RecMedia::Media);
            // The low 24 bits are kept and the top byte is set to 3, so 5 becomes 0x3000005. Doing
            // this again changes nothing, so it can run at each read. The value -1 is left alone.
            if (m != -1)
                r.Set(RecMedia::Media, static_cast<int32_t>((static_cast<uint32_t>(m) & 0xFFFFFFu) | 0x3000000u));
        }
        break;
    }
    default:
        break;
    }

    if (!o.IsFree()) {
        // Loading expects an object that holds no data yet. One that has some keeps it, and
        // neither data nor attributes are taken from the file.
        if (o.HasData()) {
            BookServices::Messages().ShowError("Errore, oggetto non risulta libero!");
        } else {
            // Positions in the record count from the start of the blob area, so this is added to
            // each before the file is touched.
            const int64_t start = book ? book->BlobAreaStart() : 0;
            int64_t knownSize = knownFileSize;
            // The file is asked for its size at most once, and not at all when the caller gave it
            // or no blob needs checking.
            auto fileSize = [&] { return knownSize >= 0 ? knownSize : (knownSize = file.Size()); };
            const TBlobPlaces p = BlobPlacesOf(type);
            if (p.HasData()) {
                int64_t pos = r.Int32At(p.dataPos);
                int64_t size = p.dataSize16 ? r.Int16At(p.dataSize) : r.Int32At(p.dataSize);
                if (type == 24) {
                    // The 0xFF filler of a field that was not stored also reads as -1, so for this
                    // type -1 means no data, not damage.
                    if (pos == -1)
                        pos = 0;
                    if (size == -1)
                        size = 0;
                }
                if (type == 8 && r.Get(RecTable::HasData) == 0)
                    size = 0;
                if (IsFileType(type)) {
                    // No bytes are read here: the object gets the stream and the absolute place of
                    // its data. The stream must therefore stay open for as long as the object
                    // draws on it.
                    if (BlobInside(start, pos, size, fileSize()))
                        o.SetBookFileData(&file, start + pos, size);
                    else if (book)
                        book->ReportDamagedObject(DamageText(o, "datos"));
                } else if (size > 0) {
                    // Copied now: a page's text never depends on the file
                    // after loading.
                    bool copied = false;
                    // The bounds come first, so a blob outside the file uses up none of the book's
                    // copy budget. A blob refused by the budget is reported in the same way as a
                    // damaged one.
                    if (BlobInside(start, pos, size, fileSize()) && (!book || book->TakeLoadCopyBudget(size))) {
                        try {
                            o.SetMemoryData(CopyRegion(file, start + pos, size));
                            copied = true;
                        } catch (const EStreamError&) {
                            copied = false;
                        }
                    }
                    if (!copied && book)
                        book->ReportDamagedObject(DamageText(o, "datos"));
                }
            }
            // Can be decided only now that loading the data has been tried: a page with a short
            // record and no data is not worth keeping.
            if (type == 0 && storedSize < 243 && !o.HasData())
                toFree = true;
            // Handled apart from the data, so a page whose text is damaged can still get its
            // attributes, and the other way round.
            if (p.HasAttr()) {
                const int64_t pos = r.Int32At(p.attrPos);
                const int64_t size = r.Int32At(p.attrSize);
                if (size > 0) {
                    if (BlobInside(start, pos, size, fileSize()) && (!book || book->TakeLoadCopyBudget(size))) {
                        try {
                            o.SetAttrStream(CopyRegion(file, start + pos, size));
                        } catch (const EStreamError&) {
                            o.SetAttrStream(nullptr);
                        }
                    } else if (book) {
                        book->ReportDamagedObject(DamageText(o, "atributos"));
                    }
                }
            }
            // Needs the attribute stream loaded just above, since the position block is taken out
            // of it.
            if (type == 16)
                LoadFloatPosition(o);
        }
    }

    // True only for an object read from the book's own open file, not from another stream.
    // LoadFromStream relies on it to keep the index and type of such an object.
    o.SetRegistered(book && book->BookFileStream() == &file);
    // Left to the end because the steps above may have given the object data and attributes, which
    // have to go as well.
    if (toFree) {
        o.ResetToFree();
        o.DropData();
        o.SetAttrStream(nullptr);
    }
}

// --- writing ----------------------------------------------------------------

namespace {

// Writes the data of a page, enciphered when its slot says it is held
// deciphered (129 to 254). The page itself keeps its plain bytes and its
// slot; `writtenSlot` is the slot byte for the stored record. A page meant
// to be protected is never written in plain: when its password cannot be
// read or it cannot be enciphered, the problem goes to the error list and
// the page's earlier enciphered bytes are written when it has some.
int32_t WritePageData(TNXHoggetto& page, TStream& blobs, std::vector<std::string>* errors, uint8_t& writtenSlot)
{
    TObjectRecord& r = page.Rec();
    const uint8_t slot = r.Get(RecPage::PasswordSlot);
    writtenSlot = slot;
    // With any other slot the page's bytes are already in the form to be stored, plain or still
    // enciphered, and are written as they are.
    if (slot < 129 || slot > 254)
        return page.WriteData(blobs, false, errors);
    // A slot of 131 in memory stands for password 3 with the text deciphered; 3 is what the stored
    // record gets and what the password is asked for.
    writtenSlot = static_cast<uint8_t>(slot - 128);
    TPagePasswords* pw = BookServices::Passwords();
    std::string password;
    bool found = false;
    try {
        found = pw && page.Owner() && pw->GetPagePassword(*page.Owner(), slot - 128, password);
    } catch (const ETomeError&) {
        found = false;
    }
    bool encoded = false;
    // Enciphering works on this copy, so the page stays readable in memory after a save.
    TMemoryStream copy;
    if (found) {
        try {
            copy.WriteBytes(page.ReadDataBytes());
            copy.SetPosition(0);
            encoded = pw->EncodeProtectedPage(copy, password);
        } catch (const ETomeError&) {
            encoded = false;
        }
    }
    std::string bytes;
    if (encoded) {
        bytes = copy.TakeBytes();
    } else {
        Report(errors, found ? "Problema desconocido en la codificación de la página" + std::to_string(page.Index()) + ". "
                                   + "Por favor intente cambiar el texto de la página. La página no se guardó."
                             : "No se encuentra la contraseña de la página" + std::to_string(page.Index()) + ". "
                                   + "La página no se guardó.");
        // These are the bytes DecodifIfNeeded set aside when it deciphered the page. The slot
        // already lowered above suits them, so record and data still agree.
        bytes = page.ProtectedBytes();
    }
    blobs.WriteBytes(bytes);
    return static_cast<int32_t>(bytes.size());
}

void WriteAttr(TNXHoggetto& o, TStream& blobs, const TBlobPlaces& p)
{
    // Taken before writing, which moves the position. It is set even when there are no attributes,
    // and then goes with a size of 0.
    o.Rec().SetInt32At(p.attrPos, static_cast<int32_t>(blobs.Position()));
    int64_t size = 0;
    if (TMemoryStream* a = o.AttrStream()) {
        blobs.WriteBytes(a->Bytes());
        size = a->Size();
    }
    o.Rec().SetInt32At(p.attrSize, static_cast<int32_t>(size));
}

void WriteDataAt(TNXHoggetto& o, TStream& blobs, const TBlobPlaces& p, std::vector<std::string>* errors)
{
    o.Rec().SetInt32At(p.dataPos, static_cast<int32_t>(blobs.Position()));
    // Done between the two record fields because the size is known only from the return value; on
    // a failed read WriteData cuts the stream back, so the position noted above still holds and
    // the size is 0.
    const int32_t n = o.WriteData(blobs, false, errors);
    o.Rec().SetInt32At(p.dataSize, n);
}

} // namespace

// Writes the blobs of one object and then its record, whose position and size fields are updated
// on the object itself. Positions count from the start of the blob stream. That stream should
// stand at its end, since dropping an object cuts off whatever follows its first byte. A free
// object writes only its record.
void WriteObject(TNXHoggetto& o, TStream& records, TStream& blobs, std::vector<std::string>* errors,
                 TObjectWriteSession& session)
{
    const int64_t start = blobs.Position();
    const uint8_t type = o.Type();
    TObjectRecord& r = o.Rec();
    const uint8_t keptSlot = type == 0 ? r.Get(RecPage::PasswordSlot) : 0;
    uint8_t writtenSlot = keptSlot;
    if (!o.IsFree()) {
        const TBlobPlaces p = BlobPlacesOf(type);
        switch (type) {
        case 0:
            // Must come before the data is written, or the upgrade would miss this save.
            if (r.Get(RecPage::MarkupFormat) == 1 && o.IsPage())
                static_cast<TNXHtesto&>(o).UpgradeMarkup();
            r.Set(RecPage::DataPos, static_cast<int32_t>(blobs.Position()));
            r.Set(RecPage::DataSize, WritePageData(o, blobs, errors, writtenSlot));
            WriteAttr(o, blobs, p);
            break;
        case 3: case 5:
            WriteDataAt(o, blobs, p, errors);
            break;
        case 8: {
            const int64_t size = o.DataStream() ? o.DataStream()->Size() : 0;
            r.Set(RecTable::DataPos, static_cast<int32_t>(blobs.Position()));
            // With 4 bytes to a cell, 8191 cells take 32764 bytes and fit, while 8192 take 32768
            // and are refused. A refused table still gets its record and attributes, with a data
            // size of 0.
            if (size > 0x7FFF) {
                // The record keeps the size in 16 bits: such a table is refused,
                // never written with a wrapped size.
                Report(errors, "La tabla #" + std::to_string(o.Index()) + " tiene demasiadas celdas ("
                                   + std::to_string(size / 4) + "); no se puede guardar.");
                r.Set(RecTable::DataSize, 0);
            } else {
                r.Set(RecTable::DataSize, static_cast<int16_t>(o.WriteData(blobs, false, errors)));
            }
            WriteAttr(o, blobs, p);
            break;
        }
        case 9: {
            r.Set(RecFrameMap::HtmlPos, static_cast<int32_t>(blobs.Position()));
            int64_t html = 0;
            TFrameTreeWriter* fw = BookServices::FrameTrees();
            if (fw && o.Owner() && o.DataStream()) {
                const int64_t before = blobs.Position();
                TStream* tree = o.DataStream();
                // The writer gets the tree from its beginning, wherever an earlier reader left it.
                tree->SetPosition(0);
                try {
                    fw->WriteFramesetHtml(*o.Owner(), *tree, r.Get(RecFrameMap::FrameRecordSize), blobs, errors);
                } catch (const ETomeError& e) {
                    Report(errors, e.what());
                }
                // Measured from the stream and not returned by the writer, so if it raises halfway
                // the size still covers what it had put out.
                html = blobs.Position() - before;
            }
            r.Set(RecFrameMap::HtmlSize, static_cast<int32_t>(html));
            WriteDataAt(o, blobs, p, errors);
            break;
        }
        case 10: case 11: case 12: case 13: case 20: case 21: case 24:
            WriteDataAt(o, blobs, p, errors);
            WriteAttr(o, blobs, p);
            break;
        case 16:
            if (o.IsFloating())
                StoreFloatPosition(o);
            WriteAttr(o, blobs, p);
            break;
        case 22: case 23:
            WriteAttr(o, blobs, p);
            break;
        // Other types, such as 1, add nothing to the blob stream and are complete with their
        // record.
        default:
            break;
        }

        // Counts everything this object put in the blob stream: data, attributes and, for type 9,
        // the HTML. The record is not included.
        const int64_t written = blobs.Position() - start;
        if (written > session.largeObjectBytes) {
            bool drop = false;
            if (session.largeObjects == TObjectWriteSession::LargeObjects::Drop) {
                drop = true;
            } else if (session.largeObjects == TObjectWriteSession::LargeObjects::Ask) {
                TBookMessages& m = BookServices::Messages();
                const int answer = m.AskYesNoAll(
                    "Hay un objeto muy grande, y esto podría ser un error. ¿Quiere guardar el objeto? Seleccione "
                    "\"no\" para borrarlo.\n(objeto #,tamaño,nombre):("
                    + std::to_string(o.Index()) + " , " + std::to_string(written) + " , "
                    + platform::CodePageToUtf8(o.GetName(), BookServices::Environment().LocaleAnsiCodePage()) + ")");
                // A plain no drops this object alone, and a yes keeps it. Only the answer for all
                // changes the session, which spares the question for the objects that follow: yes
                // to the second question drops them all, anything else keeps them all.
                if (answer == idNo) {
                    drop = true;
                } else if (answer == idAll) {
                    if (m.AskYesNo("¿Borrar todos los objetos \"muy grandes\"?") == idYes) {
                        session.largeObjects = TObjectWriteSession::LargeObjects::Drop;
                        drop = true;
                    } else {
                        session.largeObjects = TObjectWriteSession::LargeObjects::Keep;
                    }
                }
            }
            if (drop) {
                // The object is freed in memory too, not just left out of the file. The blob
                // stream goes back to where the object began, so if that was 5000 the next object
                // starts at 5000 again.
                o.ResetToFree();
                blobs.SetSize(start);
                blobs.SetPosition(start);
            }
        }
    }
    if (type == 0 && writtenSlot != keptSlot && !o.IsFree()) {
        // The stored record names the enciphered form; the page in memory
        // stays deciphered.
        r.Set(RecPage::PasswordSlot, writtenSlot);
        try {
            records.WriteBuffer(r.Data(), ObjectRecordSize(type));
        } catch (...) {
            // Without this a failed write would leave the page marked as enciphered while its
            // bytes are plain, and the next reader would try to decipher readable text.
            r.Set(RecPage::PasswordSlot, keptSlot);
            throw;
        }
        r.Set(RecPage::PasswordSlot, keptSlot);
        return;
    }
    // The type was noted before a possible reset, so a dropped object still takes up the record
    // length of its former type.
    records.WriteBuffer(r.Data(), ObjectRecordSize(type));
}

// --- data of one object -------------------------------------------------------

namespace {

// Where the data of an object lives when it is a region of the book file:
// the place it had when it was loaded, whatever its record now says.
bool FileRegion(const TNXHoggetto& o, int64_t& pos, int64_t& size)
{
    if (!o.DataInBookFile())
        return false;
    pos = o.BookFileDataPos();
    size = o.BookFileDataSize();
    // Checked again at the time of use, since the stream may have shrunk since loading. The
    // position is already absolute, hence the start of 0.
    return BlobInside(0, pos, size, o.DataStream()->Size());
}

bool UsesExternalFile(uint8_t t) { return t == 2 || t == 3 || t == 5 || t == 6 || t == 16; }

} // namespace

// Copies the object's data from the first source that applies: memory, a region of the book file,
// or a file on disk. Returns the number of data bytes, without the optional 8-byte header. Data
// that cannot be read is reported and counts as 0 bytes, while a failure of the target stream is
// thrown on to the caller.
int32_t TNXHoggetto::WriteData(TStream& stream, bool withHeader, std::vector<std::string>* errors) const
{
    const int64_t headerPos = stream.Position();
    // The size followed by a 0, which is how LoadFromStream expects the data to begin.
    auto header = [&](int64_t size) {
        if (withHeader) {
            stream.WriteInteger(static_cast<int32_t>(size));
            stream.WriteInteger(0);
        }
    };
    auto fail = [&](const std::string& text) {
        Report(errors, text);
        // Takes back any header and partial data already written, then writes a header for 0
        // bytes, so a reader of the stream still finds a well-formed entry.
        stream.SetSize(headerPos);
        stream.SetPosition(headerPos);
        header(0);
        return 0;
    };

    // Data in memory takes precedence over the place in the book file, so an object changed since
    // loading is written in its present state.
    if (m_deferredFile && !m_ownedData) {
        // Still in the book file: copied from there unread.
        const std::string fileName = m_owner ? m_owner->NXHFileName() : std::string();
        try {
            header(m_deferredSize);
            m_deferredFile->SetPosition(m_deferredPos);
            if (m_deferredSize > 0) // a count of 0 would copy the whole file
                stream.CopyFrom(*m_deferredFile, m_deferredSize);
        } catch (const EWriteError&) {
            throw; // the target's failure, not the object's
        } catch (const EStreamError& e) {
            fail("Error al abrir el archivo: " + fileName);
            Report(errors, e.what());
            return 0;
        }
        return static_cast<int32_t>(m_deferredSize);
    }
    if (m_ownedData) {
        header(m_ownedData->Size());
        stream.WriteBytes(m_ownedData->Bytes());
        return static_cast<int32_t>(m_ownedData->Size());
    }
    if (m_fileData) {
        const std::string fileName = m_owner ? m_owner->NXHFileName() : std::string();
        int64_t pos = 0, size = 0;
        if (!FileRegion(*this, pos, size))
            return fail("Error al abrir el archivo: " + fileName);
        try {
            header(size);
            m_fileData->SetPosition(pos);
            if (size > 0) // a count of 0 would copy the whole file
                stream.CopyFrom(*m_fileData, size);
        } catch (const EWriteError&) {
            throw; // the target's failure, not the object's
        } catch (const EStreamError& e) {
            fail("Error al abrir el archivo: " + fileName);
            Report(errors, e.what());
            return 0;
        }
        return static_cast<int32_t>(size);
    }
    if (UsesExternalFile(m_type) && !m_externalPath.empty()) {
        // A file that is no longer on disk is not an error here; the object simply has no data.
        if (!QFileInfo::exists(QString::fromStdString(m_externalPath))) {
            header(0);
            return 0;
        }
        try {
            TFileStream in(m_externalPath, TFileStream::fmOpenRead);
            const int64_t size = in.Size();
            // Header and return value hold 32 bits, so a file of more than 2147483647 bytes is
            // refused before any of it is copied.
            if (size > INT32_MAX)
                return fail("Error al abrir el archivo: " + m_externalPath);
            header(size);
            if (size > 0)
                stream.CopyFrom(in, size);
            return static_cast<int32_t>(size);
        } catch (const EWriteError&) {
            throw; // the target's failure, not the object's
        } catch (const EStreamError&) {
            return fail("Error al abrir el archivo: " + m_externalPath);
        }
    }
    header(0);
    return 0;
}

std::string TNXHoggetto::ReadDataBytes() const
{
    TMemoryStream ms;
    std::vector<std::string> errors;
    // Problems go to a list that is then discarded: unreadable data gives an empty string and no
    // message. A caller that must tell this from empty data has to use WriteData with its own
    // list.
    WriteData(ms, false, &errors);
    return ms.TakeBytes();
}

namespace {

// A new file beside the target for its complete replacement: created new,
// never one that is there, never through a link. Empty when none can be.
std::string ReserveReplacement(const std::string& target)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string path = platform::siblingName(target, "." + std::to_string(n) + ".tmp");
        // Creating the file reserves the name in one step, with no gap between looking and
        // creating. It stays behind empty, to be filled by the caller.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a name already taken is worth another number; a cause such as a missing permission
        // would stop each of them alike.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

// Returns true only when the complete file stands under its final name. If the data itself could
// not be read, the reasons are added to unreadable, separated by carriage returns; a full disk or
// a failed rename leaves it as it was, which lets UnpackToDisk choose the right message.
bool TNXHoggetto::SaveDataToFile(const std::string& path, std::string* unreadable) const
{
    // Nothing to write is no copy: the target is not touched.
    const bool external = UsesExternalFile(m_type) && !m_externalPath.empty()
                          && QFileInfo::exists(QString::fromStdString(m_externalPath));
    if (!HasData() && !external)
        return false;
    const QString folder = QString::fromStdString(BookText::FolderOf(path));
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // The whole data goes to a new file that then takes the target's name:
    // an old file of that name stays as it was until then.
    const std::string work = ReserveReplacement(path);
    if (work.empty())
        return false;
    bool written = false;
    try {
        TFileStream out(work, TFileStream::fmOpenWrite);
        std::vector<std::string> errors;
        WriteData(out, false, &errors);
        // Flushed inside the try block, so that a late write error still counts as a failure and
        // the half-written file never replaces the target.
        out.Flush();
        written = errors.empty();
        if (!written && unreadable)
            for (const std::string& line : errors)
                *unreadable += (unreadable->empty() ? "" : "\r") + line;
    } catch (const ETomeError&) {
        written = false;
    }
    // The stream is closed by now, and since both names are in the same folder the rename swaps
    // the file in at once. On failure the working file is removed and the old target remains.
    if (!written || platform::renameFile(work, path) != 0) {
        platform::removeFile(work);
        return false;
    }
    return true;
}

std::string TNXHoggetto::UnpackToDisk()
{
    // With no data to unpack, the object either already points to a file on disk or has nothing,
    // in which case the result is empty.
    if (!DataStream())
        return m_externalPath;
    std::string result;
    // A stored name from a book only ever names a file inside our own
    // temporary folder.
    // The stored name is book text (the book's code page); the path is UTF-8.
    const std::string name = BookText::SafeBaseName(
        platform::CodePageToUtf8(GetFileName(), BookServices::Environment().LocaleAnsiCodePage()));
    if (!name.empty() && m_owner) {
        const std::string path = m_owner->UniqueTempFileName(name);
        std::string unreadable;
        if (SaveDataToFile(path, &unreadable)) {
            // Dropped only once the file on disk is complete; from then on that file is the
            // object's data. After a failure the object keeps what it had.
            DropData();
            result = path;
        } else if (!unreadable.empty()) {
            // The data could not be read from the book: the disk is not
            // the cause.
            BookServices::Messages().ShowError("No se puede leer del libro el archivo incluido " + name + ":\r"
                                               + unreadable);
        } else {
            BookServices::Messages().ShowError("¡Espacio bajo en el disco duro!.. Error al desempacar el archivo: "
                                               + path);
        }
    }
    // Also set after a failure, when it is empty, so that no earlier path remains.
    m_externalPath = result;
    return result;
}

// --- object stream ------------------------------------------------------------

void TNXHoggetto::SaveToStream(TMemoryStream& stream) const
{
    // The order here is a format shared with LoadFromStream: index, type, record, path, data,
    // attributes. The record is written at full buffer length whatever the type, and each variable
    // part is preceded by its length.
    stream.WriteInteger(m_index);
    stream.WriteByte(m_type);
    stream.WriteBuffer(m_rec.Data(), kRecordBufferSize);
    stream.WriteInteger(static_cast<int32_t>(m_externalPath.size()));
    stream.WriteBytes(m_externalPath);
    std::vector<std::string> errors;
    WriteData(stream, true, &errors);
    if (m_attr) {
        stream.WriteInteger(static_cast<int32_t>(m_attr->Size()));
        stream.WriteBytes(m_attr->Bytes());
    } else {
        stream.WriteInteger(0);
    }
}

namespace {

[[noreturn]] void Damaged(const std::string& what)
{
    throw EFormatError("Datos de objeto dañados: " + what);
}

int32_t ReadCount(TStream& s, const char* what)
{
    if (s.Remaining() < 4)
        Damaged(std::string("falta ") + what);
    const int32_t n = s.ReadInteger();
    // Checked against what is left in the stream before anything is allocated: with 10 bytes
    // remaining, a count of 10 passes and 11 raises, as does a negative one.
    if (n < 0 || n > s.Remaining())
        Damaged(std::string("tamaño inválido de ") + what);
    return n;
}

} // namespace

void TNXHoggetto::LoadFromStream(TMemoryStream& stream)
{
    // Everything is read and checked before anything changes.
    if (stream.Remaining() < 5 + kRecordBufferSize)
        Damaged("registro incompleto");
    const int32_t index = stream.ReadInteger();
    const uint8_t type = stream.ReadByte();
    if (type >= kObjectTypeCount)
        Damaged("tipo desconocido " + std::to_string(type));
    TObjectRecord rec;
    stream.ReadBuffer(rec.Data(), kRecordBufferSize);
    const int32_t pathLen = ReadCount(stream, "ruta");
    std::string path = stream.ReadBytes(pathLen);
    const int32_t dataLen = ReadCount(stream, "datos");
    if (stream.Remaining() < 4)
        Damaged("falta datos");
    stream.ReadInteger(); // always 0
    // ReadCount checked the length before the extra 4 bytes were read, so it is checked again.
    // With 20 bytes left and a length of 18 the first check passes, but now only 16 remain and the
    // data is refused.
    if (dataLen > stream.Remaining())
        Damaged("tamaño inválido de datos");
    std::string data = stream.ReadBytes(dataLen);
    const int32_t attrLen = ReadCount(stream, "atributos");
    std::string attr = stream.ReadBytes(attrLen);

    // The book knows a registered object by its place and type, so another type is refused here,
    // before any member has changed.
    if (m_registered && type != m_type) {
        BookServices::Messages().ShowError(
            "In un TNXHoggetto registrato si può caricare solo un TNXHoggetto dello stesso tipo!");
        return;
    }
    // Called on both sides of the exchange, once while the old type and record are in place and
    // once with the new ones.
    NoteRecordChange();
    if (!m_registered)
        m_index = index;
    m_type = type;
    m_rec = rec;
    NoteRecordChange();
    m_externalPath = std::move(path);
    if (dataLen > 0) {
        SetMemoryData(std::make_unique<TMemoryStream>(std::move(data)));
        m_props.reset();
    }
    if (attrLen > 0)
        m_attr = std::make_unique<TMemoryStream>(std::move(attr));
}

// --- protected pages -------------------------------------------------------------

bool DecodifIfNeeded(TNXHoggetto& page)
{
    TObjectRecord& r = page.Rec();
    const uint8_t slot = r.Get(RecPage::PasswordSlot);
    // Slot 0 means no protection, and a slot above 128 means the text has already been deciphered,
    // so calling this again does no harm.
    if (slot == 0 || slot > 128)
        return true;
    TMemoryStream* data = page.MemoryData();
    if (!data) {
        BookServices::Messages().ShowError("Illegal call in DecodifIfNeeded");
        return true;
    }
    TPagePasswords* pw = BookServices::Passwords();
    std::string password;
    // With no password to be had, the page stays as it is and the check at the end decides, which
    // enciphered text does not pass.
    if (pw && page.Owner() && pw->GetPagePassword(*page.Owner(), slot, password)) {
        // Deciphered on a copy: a failure leaves the enciphered bytes and the
        // slot as they are, so the page is never stored back in plain.
        TMemoryStream copy(data->Bytes());
        // The result shows whether the password was right: deciphered markup has to begin with
        // these four characters.
        if (pw->DecodeProtectedPage(copy, password) && copy.Size() >= 4 && copy.Bytes().compare(0, 4, "<Z S") == 0) {
            // Must precede the next call, which replaces the stream that data points to.
            // WritePageData falls back on these bytes if the page cannot be enciphered again.
            page.KeepProtectedBytes(data->Bytes());
            page.SetMemoryData(std::make_unique<TMemoryStream>(copy.TakeBytes()));
            // The new slot both remembers the password and marks the text as deciphered: 3 becomes
            // 131, and WritePageData subtracts the 128 again.
            r.Set(RecPage::PasswordSlot, static_cast<uint8_t>(slot + 128));
        } else {
            pw->ClearPagePassword(*page.Owner(), slot);
            BookServices::Messages().ShowError(
                platform::isReadingProgram()
                    ? "Contraseña KO. Por favor salga del programa, corrija el problem, y vuelva a abrir el programa."
                    : "Contraseña KO. Por favor salga del programa sin guardar, corrija el problem, y vuelva a abrir "
                      "el programa.");
            return false;
        }
    }
    // Fetched anew because the earlier pointer may refer to a stream that has been replaced. A
    // page of fewer than 4 bytes is too short to judge and counts as readable.
    const TMemoryStream* now = page.MemoryData();
    if (now && now->Size() >= 4)
        return now->Bytes().compare(0, 4, "<Z S") == 0;
    return true;
}

bool MakePageReadable(TNXHoggetto& page, bool upgrade)
{
    if (page.Type() != T(TOggettiHel::testoHtml))
        return true;
    // The upgrade is limited to registered pages that have data and are still in format 1, and it
    // runs before the text is deciphered.
    if (upgrade && page.IsPage() && page.Registered() && page.DataStream() &&
        page.Rec().Get(RecPage::MarkupFormat) == 1)
        static_cast<TNXHtesto&>(page).UpgradeMarkup();
    if (!page.MemoryData())
        return true;
    return DecodifIfNeeded(page);
}

std::string ReadPageMarkup(TNXHoggetto& page, bool upgrade, bool* readable)
{
    const bool ok = MakePageReadable(page, upgrade);
    if (readable)
        *readable = ok;
    // An unreadable page yields a tiny valid beginning of markup with a closing zero byte, never
    // the enciphered bytes. Only the readable flag tells it from a real page.
    if (!ok)
        return std::string("<Z S0 >") + '\0';
    if (const TMemoryStream* memory = page.MemoryData())
        return memory->Bytes();
    // Reached when the text is not held in memory; it is then read from wherever WriteData finds
    // it.
    return page.ReadDataBytes();
}
