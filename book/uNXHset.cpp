/*
 * Holds a whole book in memory: a header of raw bytes and, for each object type, a list that owns
 * its objects. An object's id joins its type and its slot, so slots are emptied and reused but not
 * shifted. Objects enter through RegisterObject, PutObject or AppendObject, and m_liveBelow
 * remembers how far a list is known to be full. Character sets, margin and export prefix are
 * cached in members and kept in the properties object, which is made on first demand. The
 * remaining code keeps style names distinct, manages the private temporary folder and resolves
 * links to books.
 */
#include "book/uNXHset.h"
#include "book/uBookFileStream.h"
#include "book/uNXHfile.h"
#include "book/uNXHpicture.h"
#include "book/uNXHtext.h"
#include "book/uNXHundo.h"
#include "foundation/u3Utils_files.h"
#include "platform/CodePage.h"
#include "platform/ProgramKind.h"
#include "platform/Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <random>
#include <unordered_set>
#include <unistd.h>

namespace {
// The lock file of a book's private temporary folder, held by the program
// whose folder it is.
const char* const kTempLockName = ".tome-lock";
} // namespace

// The stored file names (lower-cased) of the files and images of a book
// being loaded.
struct TStoredNameIndex {
    std::unordered_set<std::string> names;
};

namespace {

// The types whose objects keep a stored file name, and that name.
bool KeepsStoredFileName(int type) { return type == 2 || type == 3 || type == 5 || type == 6; }

std::string StoredFileNameOf(const TNXHoggetto& o, int type)
{
    // Types 5 and 6 keep the name in the image record, 2 and 3 in the file record. Test the type
    // with KeepsStoredFileName first, since any other type would be read as a file record.
    return (type == 5 || type == 6) ? o.Rec().Get(RecImage::FileName) : o.Rec().Get(RecFile::FileName);
}

std::mt19937& Random()
{
    // Seeded once, at the first draw, and shared by all callers. The generator is not
    // synchronised, so draws must not run in two threads at once.
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

uint32_t RandomBelow(uint32_t n)
{
    // The distribution includes both ends, hence n - 1, and n must be at least 1.
    // RandomBelow(4096) gives 0 to 4095, which fits three hex digits.
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(Random());
}

// The marker that says the edit password's digest lives in "NewPHa_h".
const std::string kEditPasswordMarker = std::string("bright3") + '\x09' + '\x08' + '\x01' + '\x0D' + 'a';

} // namespace

// Do not call this from the static initialisers of another unit: the string may not have been
// built by then.
const std::string& EditPasswordMarker() { return kEditPasswordMarker; }

namespace {

// A text in code page 1252, where ED is the accented i. The escape ends there because t is not a
// hex digit.
const char* const kTitleUntitled = "Sin T\xEDtulo";

bool IsDigitsOnly(const std::string& s)
{
    // Takes one optional sign and then at least one digit. An empty text, a lone sign or a blank
    // is refused, so std::stoll in ParseInt is given nothing it would throw on.
    if (s.empty())
        return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// A decimal value; false when the text is not a number in range.
bool ParseInt(const std::string& s, int64_t& value)
{
    // Twelve characters cannot overflow 64 bits, and the range test below then narrows the value
    // to 32. For 2147483648 the answer is false although value has been written, so callers must
    // go by the result.
    if (!IsDigitsOnly(s) || s.size() > 12)
        return false;
    value = std::stoll(s);
    return value >= INT32_MIN && value <= INT32_MAX;
}

} // namespace

// --- header ---------------------------------------------------------------

uint8_t TBookHeader::Get(RecByte f) const { return m_bytes[f.offset]; }
int16_t TBookHeader::Get(RecInt16 f) const
{
    // The low byte comes first whatever the byte order of the machine, and the cast restores the
    // sign: FF FF reads as -1.
    return static_cast<int16_t>(m_bytes[f.offset] | (m_bytes[f.offset + 1] << 8));
}
int32_t TBookHeader::Get(RecInt32 f) const
{
    uint32_t v = 0;
    // Runs from the highest byte down, so that the first stored byte ends up lowest: 10 02 00 00
    // gives 528.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_bytes[f.offset + i];
    return static_cast<int32_t>(v);
}
std::string TBookHeader::Get(RecName f) const
{
    // The stored length is limited to the field's capacity, so a damaged length byte cannot pull
    // in the fields that follow.
    const int n = std::min<int>(m_bytes[f.offset], f.length);
    return std::string(reinterpret_cast<const char*>(m_bytes.data()) + f.offset + 1, static_cast<size_t>(n));
}
std::string TBookHeader::Get(RecBytes f) const
{
    // Such a field has no length byte, so the whole of it comes back, zeros included.
    return std::string(reinterpret_cast<const char*>(m_bytes.data()) + f.offset, f.size);
}
void TBookHeader::Set(RecByte f, uint8_t v) { m_bytes[f.offset] = v; }
void TBookHeader::Set(RecInt16 f, int16_t v)
{
    m_bytes[f.offset] = static_cast<uint8_t>(v & 0xFF);
    m_bytes[f.offset + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
void TBookHeader::Set(RecInt32 f, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        m_bytes[f.offset + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}
void TBookHeader::Set(RecName f, const std::string& v)
{
    // The whole field is written: a shorter text leaves zeros, never the
    // bytes of the text it replaces.
    const size_t n = std::min<size_t>(v.size(), f.length);
    // The length byte must tell the cut length, not that of v: a text of 40 bytes in a field of 16
    // is stored as 16.
    m_bytes[f.offset] = static_cast<uint8_t>(n);
    auto text = m_bytes.begin() + f.offset + 1;
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), text);
    std::fill(text + static_cast<std::ptrdiff_t>(n), text + f.length, uint8_t{0});
}
void TBookHeader::Set(RecBytes f, const std::string& v)
{
    // Unlike the text form above, a value shorter than the field leaves the remaining bytes as
    // they were.
    const size_t n = std::min<size_t>(v.size(), f.size);
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), m_bytes.begin() + f.offset);
}

// --- life cycle -----------------------------------------------------------

TNXHset::TNXHset(QObject* owner)
    : QObject(owner), m_viewNumbering(std::make_unique<TNXHundoIndiciList>()),
      m_undoList(std::make_unique<TNXHundoList>(this))
{
    // Needs the undo list built above, because NewBook calls Clear and that resets the list.
    NewBook();
}

TNXHset::~TNXHset()
{
    OnUndoStepsChanged = nullptr; // whoever listens may be going too
    // Views still linked are not asked to let go while the book is being
    // destroyed: they may be gone already; they watch the book themselves.
    m_views.clear();
    // Steps go before the objects they may hold copies of.
    m_undoList->Clear();
    // An exception must not leave a destructor, so one from Clear is dropped and the temporary
    // folder is still removed.
    try {
        Clear();
    } catch (...) {
    }
    // The private temporary folder goes with all its contents; links inside
    // it are removed, never followed.
    m_tempLock.reset();
    m_tempDir.reset();
}

// Brings the book back to empty, for NewBook and for the destructor. The order counts: the views
// let go first, then the undo steps, then the objects, then the book file. The file name is
// cleared only after the deletion that needs it.
void TNXHset::Clear()
{
    // These values mean "not read yet" and make the getters ask the properties object again;
    // without them the next book would show the settings of this one.
    m_globalMargin = -1;
    m_fontCharSet = 255;
    m_charSet = "\xA3\xA3";
    m_expPrefix.clear();
    EndTemporaryDisplay();
    m_modified = false;
    for (TNXHbookView* v : m_views)
        if (v)
            v->ClearView();
    ResetUndoList();

    // A book marked to be deleted after reading goes when the reader closes it.
    bool deleteFile = false;
    // Decided here, while the header and the properties object can still be read; the deletion
    // waits until the book file has been closed.
    if (platform::isReadingProgram() && m_bookFile) {
        if (TNXHoggetto* props = FindObjectById(m_header.Get(BookHdr::PropertiesObject));
            props && props->Type() == 13 && !props->IsFree())
            deleteFile = props->GetProperty("delonex") == "1";
    }

    // The lists are emptied before their objects go, so that an object
    // letting go of its pictures finds no half-freed neighbours.
    m_liveBelow.fill(0);
    for (auto& list : m_lists) {
        auto dying = std::move(list);
        list.clear();
        dying.clear();
    }
    m_bookFile.reset();
    m_editLock.reset();
    m_lockedByOther = false;
    if (deleteFile && !m_fileName.empty()) {
        const QString f = QString::fromStdString(m_fileName);
        // Some systems refuse to delete a read-only file, so it is made writable first.
        QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        QFile::remove(f);
    }
    m_fileName.clear();
    // Both pointed into the style list that has just been emptied; they own nothing.
    m_defaultStyle = nullptr;
    m_defaultTableStyle = nullptr;
    ClearImageCache();

    // Files directly inside the temporary folder go. A book that has made
    // none has nothing to empty: the folder is made only when first needed,
    // so a program killed before that leaves none behind.
    if (!m_tempDir || !m_tempDir->isValid())
        return;
    const QDir dir(QString::fromStdString(m_tempFolder));
    // The lock file stays, because the folder goes on serving the next book and must not look
    // abandoned. Subfolders stay too, and a link is removed without touching its target.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if ((!fi.isDir() || fi.isSymLink()) && fi.fileName() != QLatin1String(kTempLockName))
            QFile::remove(fi.absoluteFilePath());
}

void TNXHset::SetUndoDeep(int n)
{
    // Kept here as well, because ResetUndoList builds a new list that has to take the depth over.
    m_undoDeep = n;
    m_undoList->SetDepth(n);
}

void TNXHset::ResetUndoList()
{
    // A list that is doing its steps just now is emptied, not replaced.
    if (m_undoList->Busy()) {
        // Replacing it would destroy the list while one of its own methods is still running.
        m_undoList->Clear();
        m_undoList->SetDepth(m_undoDeep);
        return;
    }
    auto fresh = std::make_unique<TNXHundoList>(this);
    fresh->SetDepth(m_undoDeep);
    // After the swap m_undoList already names the new list; the old one is destroyed at the end of
    // the function, after the call below.
    std::swap(m_undoList, fresh);
    UndoStepsChanged();
}

void TNXHset::TakeNewSerial()
{
    static std::atomic<uint64_t> last{0};
    // One counter serves all books of the program, and being atomic it cannot give two of them the
    // same number. The first serial is 1, so 0 can stand for none.
    m_bookSerial = ++last;
}

void TNXHset::NewBook()
{
    if (OnBeforeNew)
        OnBeforeNew(this);
    // The old book has to go before the header is rewritten, since Clear still reads the
    // properties id from it.
    Clear();
    TakeNewSerial();
    TBookEnvironment& env = BookServices::Environment();
    TBookHeader& h = m_header;
    h.Clear();
    h.Set(BookHdr::Magic, "KOVO");
    h.Set(BookHdr::Title, kTitleUntitled);
    h.Set(BookHdr::TypeCount, 26);
    h.Set(BookHdr::Version, 2);
    h.Set(BookHdr::EditProtected, 0);
    h.Set(BookHdr::SaveCounter, 2);
    h.Set(BookHdr::ContentsButton, 0);
    h.Set(BookHdr::SearchButton, 0);
    h.Set(BookHdr::HelpButton, 0);
    h.Set(BookHdr::NoCoverButton, 1);
    h.Set(BookHdr::Reserved1640, 0);
    h.Set(BookHdr::ButtonBar, 1);
    h.Set(BookHdr::FirstFont, "Courier New");
    h.Set(BookHdr::SecondFont, "Arial");
    h.Set(BookHdr::PixelsPerInch, static_cast<int16_t>(env.ScreenPixelsPerInch()));
    h.Set(BookHdr::EditPassword, "");
    // The user name comes as UTF-8; the header keeps the book's code page.
    h.Set(BookHdr::Author, platform::Utf8ToCodePage(env.UserName(), env.LocaleAnsiCodePage()));
    h.Set(BookHdr::HeaderPage, -1);
    h.Set(BookHdr::FooterPage, -1);
    h.Set(BookHdr::BackgroundColor, 0xF0F0F0);
    h.Set(BookHdr::TextColor, 0);
    h.Set(BookHdr::LinkColor, 0xFF0000);
    h.Set(BookHdr::VisitedColor, 0x0000FF);
    h.Set(BookHdr::BackgroundImage, -1);
    h.Set(BookHdr::Language, 1033);
    h.Set(BookHdr::CoverAsIndex, 1);
    h.Set(BookHdr::BoxBackgroundTiling, 1);
    ComputeHeaderSeal();

    CreateDefaultStyles();
    if (TNXHoggetto* props = GetPropertiesObject()) {
        props->SetProperty("index", "index.htm");
        props->SetProperty("cart", "js.js");
    }
    m_passwordFile = UniqueTempFileName("tmppass.tsp");
    SetCharSet("iso-8859-1");
    if (OnAfterNew)
        OnAfterNew(this);
    m_modified = false;
    // Code page 1252 and those not listed keep iso-8859-1; 1251, for example, gives windows-1251.
    // This runs after OnAfterNew and so replaces a character set chosen there.
    const int cp = env.LocaleAnsiCodePage();
    if (cp == 1250 || cp == 1251 || (cp >= 1253 && cp <= 1258))
        SetCharSet("windows-" + std::to_string(cp));
}

void TNXHset::RestoreHeader(const TBookHeader& header)
{
    m_header = header;
    // The cached prefix may have come from the export field of the old header, so it has to be
    // read again.
    m_expPrefix.clear();
}

void TNXHset::SetBookFileStream(std::unique_ptr<TStream> file, int64_t blobAreaStart)
{
    m_bookFile = std::move(file);
    m_blobStart = blobAreaStart;
    // Starting afresh lets the first damaged object of the new file show its warning again.
    m_loadWarnings.clear();
}

void TNXHset::ReportDamagedObject(const std::string& text)
{
    m_loadWarnings.push_back(text);
    // The first damage opens a message box and later ones are just collected, so a badly damaged
    // book does not stop the user at every object.
    if (m_loadWarnings.size() == 1)
        BookServices::Messages().ShowWarning(text);
}

void TNXHset::CloseBookFile()
{
    m_bookFile.reset();
}

bool TNXHset::CheckBookFile()
{
    // No stream, or one that is not a TBookFileStream, has nothing to check and passes.
    auto* file = dynamic_cast<TBookFileStream*>(m_bookFile.get());
    return !file || file->Check();
}

TFileIdentity TNXHset::LoadedFileIdentity() const
{
    const auto* file = dynamic_cast<const TBookFileStream*>(m_bookFile.get());
    return file ? file->Opened() : TFileIdentity();
}

// --- page views -----------------------------------------------------------

int TNXHset::AddView(TNXHbookView* view)
{
    // A slot left by a removed view is reused before the list grows. RemoveView sets entries to
    // null instead of erasing them, so numbers given out earlier stay valid and every walk over
    // m_views has to skip nulls.
    for (size_t i = 0; i < m_views.size(); ++i)
        if (!m_views[i]) {
            m_views[i] = view;
            return static_cast<int>(i);
        }
    m_views.push_back(view);
    return static_cast<int>(m_views.size() - 1);
}

void TNXHset::RemoveView(TNXHbookView* view)
{
    for (TNXHbookView*& v : m_views)
        if (v == view)
            v = nullptr;
}

QObject* TNXHset::FindFrameInOtherViews(const std::string& name, TNXHbookView* asking)
{
    // The asking view is passed over, and the first view that knows the name wins.
    for (TNXHbookView* v : m_views)
        if (v && v != asking)
            if (QObject* f = v->FindFrame(name))
                return f;
    return nullptr;
}

// --- special objects and settings ------------------------------------------

TNXHoggetto* TNXHset::SpecialObject(RecInt32 field, TOggettiHel type, bool propertiesKind)
{
    // Finds the object named by the header field, or makes one and stores its id there, so merely
    // reading a setting can add an object to the book. Ids of 0 and below count as none, and an id
    // that leads to no object is replaced.
    const int32_t id = m_header.Get(field);
    if (id > 0)
        if (TNXHoggetto* o = FindObjectById(id))
            return o;
    std::unique_ptr<TNXHoggetto> o = NewLooseObject(type);
    if (propertiesKind)
        o->Rec().Set(RecParam::Kind, 1);
    o->Register(-1);
    // On failure the unique_ptr still owns the object and destroys it. On success the list holds
    // the same pointer, so release has to follow or the object would be freed twice.
    if (!o->Registered())
        return nullptr;
    TNXHoggetto* p = o.release(); // the book owns it now
    m_header.Set(field, p->GetId());
    return p;
}

TNXHoggetto* TNXHset::GetChapterTreeObject()
{
    return SpecialObject(BookHdr::ChapterTree, TOggettiHel::shortObj, false);
}

TNXHoggetto* TNXHset::GetPrototypeTreeObject()
{
    return SpecialObject(BookHdr::PrototypeTree, TOggettiHel::shortObj, false);
}

TNXHoggetto* TNXHset::GetPropertiesObject()
{
    return SpecialObject(BookHdr::PropertiesObject, TOggettiHel::dbloc, true);
}

std::string TNXHset::GetEditPasswordDigest()
{
    // A single dot stands for an unprotected book, while a protected one below version 2 gives an
    // empty string. From version 2 on the digest is read from the property when the field holds
    // the marker, and is otherwise worked out from the field itself.
    const bool prot = m_header.Get(BookHdr::EditProtected) != 0;
    if (Version() < 2)
        return prot ? std::string() : std::string(".");
    if (!prot)
        return ".";
    const std::string field = m_header.Get(BookHdr::EditPassword);
    if (field == kEditPasswordMarker) {
        TNXHoggetto* props = GetPropertiesObject();
        return props ? props->GetProperty("NewPHa_h") : std::string();
    }
    const std::string letters = ::DigestLetters(field, 16);
    // Of 16 letters the first two are dropped and the other 14 kept; a shorter result is passed on
    // whole.
    return letters.size() >= 16 ? letters.substr(2, 14) : letters;
}

std::string TNXHset::GetCharSet()
{
    // An empty character set is a valid cached answer, so this pair of bytes marks the value as
    // not read yet.
    if (m_charSet == "\xA3\xA3") {
        TNXHoggetto* props = GetPropertiesObject();
        m_charSet = props ? props->GetProperty("CharSet") : std::string();
    }
    return m_charSet;
}

void TNXHset::SetCharSet(const std::string& cs)
{
    // The cache is set first and holds the new value even when there is no properties object to
    // store it in.
    m_charSet = cs;
    if (TNXHoggetto* props = GetPropertiesObject())
        props->SetProperty("CharSet", cs);
}

int BookCodePage(TNXHset* book) { return book ? platform::CodePageOfCharSet(book->GetFontCharSet()) : 1252; }

namespace {

// The names of the two styles every book has, as the program writes them.
const char* const kDefaultStyleNames[2] = {"[ning\xFAn estilo]", "[ning\xFAn estilo en la tabla]"};

// A text of the program's own (Latin code page) in another code page.
std::string LatinTextIn(int codePage, const std::string& latinText)
{
    if (codePage == 1252)
        return latinText;
    // UTF-8 is the step between the two code pages, as the converters used here go to it or from
    // it.
    return platform::Utf8ToCodePageNearest(platform::CodePageToUtf8(latinText, 1252), codePage);
}

int TextCodePage(TNXHset* book)
{
    const int codePage = BookCodePage(book);
    // Multi-byte pages have converters of their own and are therefore tested separately. A page
    // that neither test knows falls back to 1252, so that a text can still be converted.
    return platform::CodePageSupported(codePage) || platform::IsMultiByteCodePage(codePage) ? codePage : 1252;
}

std::string BookBytesToUtf8(const std::string& bytes, int codePage)
{
    return platform::IsMultiByteCodePage(codePage) ? platform::MultiByteToUtf8(bytes, codePage)
                                                   : platform::CodePageToUtf8(bytes, codePage);
}

} // namespace

std::string ProgramTextIn(TNXHset* book, const std::string& latinText)
{
    return LatinTextIn(TextCodePage(book), latinText);
}

std::string StyleNameToUtf8(TNXHset* book, const std::string& name)
{
    const int codePage = TextCodePage(book);
    // The name of a default style may stand in the book as the original 1252 bytes or converted to
    // the book's code page, and both must show the same text. In a book of code page 1251 the byte
    // FA would otherwise appear as a Cyrillic letter.
    for (const char* own : kDefaultStyleNames)
        if (name == own || name == LatinTextIn(codePage, own))
            return platform::CodePageToUtf8(own, 1252);
    return BookBytesToUtf8(name, codePage);
}

// Turns a shown name back into the stored bytes. Plain conversion is not enough for the default
// styles: their stored name may be in 1252 while the book uses another page, and a search with the
// converted bytes would miss it.
std::string StyleNameFromUtf8(TNXHset* book, const std::string& shown)
{
    // A default style is found by the name the book keeps for it.
    if (book)
        for (TNXHoggetto* style : {book->DefaultStyle(), book->DefaultTableStyle()})
            if (style && StyleNameToUtf8(book, style->GetName()) == shown)
                return style->GetName();
    return platform::Utf8ToCodePage(shown, TextCodePage(book));
}

uint8_t TNXHset::GetFontCharSet()
{
    // 255 means not read yet. A missing, unreadable or -1 property gives 1, and a number beyond a
    // byte keeps its low byte: 460 becomes 204.
    if (m_fontCharSet == 255) {
        TNXHoggetto* props = GetPropertiesObject();
        const std::string v = props ? props->GetProperty("FCharSet") : std::string();
        int64_t n = 0;
        if (v.empty() || v == "-1" || !ParseInt(v, n))
            m_fontCharSet = 1;
        else
            m_fontCharSet = static_cast<int>(static_cast<uint8_t>(n));
    }
    return static_cast<uint8_t>(m_fontCharSet);
}

void TNXHset::SetFontCharSet(uint8_t cs)
{
    m_fontCharSet = cs;
    if (TNXHoggetto* props = GetPropertiesObject())
        props->SetProperty("FCharSet", std::to_string(cs));
}

int32_t TNXHset::GetGlobalMargin()
{
    // Here -1 means both "not read yet" and "no margin set", so a book without the property is
    // asked again at each call and answers -1.
    if (m_globalMargin == -1) {
        TNXHoggetto* props = GetPropertiesObject();
        int64_t n = 0;
        if (props && ParseInt(props->GetProperty("GlobalMargin"), n))
            m_globalMargin = static_cast<int32_t>(n);
    }
    return m_globalMargin;
}

void TNXHset::SetGlobalMargin(int32_t m)
{
    m_globalMargin = m;
    if (TNXHoggetto* props = GetPropertiesObject())
        props->SetProperty("GlobalMargin", std::to_string(m));
}

std::string TNXHset::GetExpPrefix()
{
    // The property outranks the header field, which takes no more than 16 bytes of a prefix. The
    // cache keeps the spelling as it was given; just the answer is lower-cased.
    if (m_expPrefix.empty()) {
        TNXHoggetto* props = GetPropertiesObject();
        m_expPrefix = props ? props->GetProperty("extendedprefix") : std::string();
        if (m_expPrefix.empty())
            m_expPrefix = m_header.Get(BookHdr::ExportPrefix);
    }
    return BookText::Lower(m_expPrefix);
}

void TNXHset::SetExpPrefix(const std::string& prefix)
{
    m_expPrefix = prefix;
    m_header.Set(BookHdr::ExportPrefix, prefix.substr(0, 16));
    TNXHoggetto* props = GetPropertiesObject();
    if (!props)
        return;
    // An existing property must be overwritten even by a short prefix, since GetExpPrefix reads it
    // first. Were "abc" set after a prefix of 20 characters and written to the header alone, the
    // long one would come back with the next reading.
    if (prefix.size() > 16 || !props->GetProperty("extendedprefix").empty())
        props->SetProperty("extendedprefix", prefix);
}

void TNXHset::ComputeHeaderSeal()
{
    std::string input = m_header.Get(BookHdr::Title) + m_header.Get(BookHdr::Copyright);
    // A byte range starting at a named field takes in the bytes behind it as well, so the seal
    // depends on the layout of the header and not just on the two fields named here.
    input += m_header.Get(RecBytes{BookHdr::ContentsButton.offset, 6});
    input += m_header.Get(RecBytes{BookHdr::CoverAsIndex.offset, 2});
    const std::string seal = ::KeyedSeal(input);
    m_header.Set(BookHdr::Seal, seal.substr(0, 7));
}

// --- objects --------------------------------------------------------------

int TNXHset::ObjectCount(int type) const
{
    if (type < 0 || type > 25)
        return 0;
    // Counts slots, with empty ones and freed objects included: it is the bound for walking with
    // ObjectAt, while LiveObjectCount tells how many objects are in use.
    return static_cast<int>(m_lists[static_cast<size_t>(type)].size());
}

int TNXHset::LiveObjectCount(int type) const
{
    if (type < 0 || type > 25)
        return 0;
    int n = 0;
    for (const auto& o : m_lists[static_cast<size_t>(type)])
        if (o && !o->IsFree())
            ++n;
    return n;
}

TNXHoggetto* TNXHset::ObjectAt(int type, int index) const
{
    // Gives the entry as it stands, which may be null or a freed object; the caller has to test
    // IsFree.
    if (type < 0 || type >= kObjectTypeCount || index < 0)
        return nullptr;
    const auto& list = m_lists[static_cast<size_t>(type)];
    return static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

// Fills a list in stored order. A null is appended too, because it keeps the objects after it at
// their own slots. Owner, index and registered mark are not set here, unlike in PutObject. The
// full-below mark needs no change, as it does not reach past the old end.
void TNXHset::AppendObject(int type, std::unique_ptr<TNXHoggetto> object)
{
    if (type < 0 || type >= kObjectTypeCount)
        return;
    // Keeps the name index in step while it exists; the record must hold its file name before the
    // object is appended.
    if (m_storedNames && object && KeepsStoredFileName(type))
        m_storedNames->names.insert(BookText::Lower(StoredFileNameOf(*object, type)));
    if (object)
        object->SetListed(true);
    m_lists[static_cast<size_t>(type)].push_back(std::move(object));
}

void TNXHset::PutObject(int type, int32_t slot, std::unique_ptr<TNXHoggetto> object)
{
    if (type < 0 || type >= kObjectTypeCount || slot < 0 || !object)
        return;
    auto& list = m_lists[static_cast<size_t>(type)];
    // A slot equal to the size appends. One beyond it would leave a gap, so it is refused and the
    // object passed in is destroyed.
    if (static_cast<size_t>(slot) > list.size())
        return;
    TNXHoggetto* o = object.get();
    o->SetListed(true);
    // An object already in the slot is destroyed by the assignment, without the Delete call that
    // RegisterObject makes.
    if (static_cast<size_t>(slot) == list.size())
        list.push_back(std::move(object));
    else
        list[static_cast<size_t>(slot)] = std::move(object);
    NoteSlotChange(type, slot);
    o->SetOwner(this);
    o->SetIndex(slot);
    o->SetRegistered(true);
    m_modified = true;
}

std::unique_ptr<TNXHoggetto> TNXHset::TakeObject(int type, int index)
{
    if (type < 0 || type >= kObjectTypeCount || index < 0)
        return nullptr;
    auto& list = m_lists[static_cast<size_t>(type)];
    if (static_cast<size_t>(index) >= list.size())
        return nullptr;
    // Leaves a null in the slot. Erasing the entry would move the later objects down and so change
    // their ids.
    std::unique_ptr<TNXHoggetto> taken = std::move(list[static_cast<size_t>(index)]);
    if (taken)
        taken->SetListed(false);
    NoteSlotChange(type, index);
    return taken;
}

void TNXHset::ClearList(int type)
{
    if (type >= 0 && type < kObjectTypeCount) {
        m_liveBelow[static_cast<size_t>(type)] = 0;
        m_lists[static_cast<size_t>(type)].clear();
    }
}

// Other units report through this that the object in a slot has changed, for instance become free;
// unreported, such a slot below the mark would be passed over by FirstFreeSlot.
void NoteObjectSlotChange(TNXHset& book, int type, int32_t index)
{
    book.NoteSlotChange(type, index);
}

void TNXHset::NoteSlotChange(int type, int32_t index)
{
    if (type < 0 || type >= kObjectTypeCount || index < 0)
        return;
    // Every slot below the mark is known to hold a live object, so a change can lower the mark but
    // not raise it. With the mark at 40, a change at slot 12 brings it to 12 and one at slot 50
    // leaves it alone.
    int32_t& mark = m_liveBelow[static_cast<size_t>(type)];
    mark = std::min(mark, index);
}

int32_t TNXHset::FirstFreeSlot(int type)
{
    const auto& list = m_lists[static_cast<size_t>(type)];
    int32_t& mark = m_liveBelow[static_cast<size_t>(type)];
    const int32_t size = static_cast<int32_t>(list.size());
    // Starts at the mark, so the full part of a list is not walked again at each registration.
    // Take slots 0 to 4 live and the mark at 5: freeing slot 2 lowers it to 2, and the search
    // returns 2. Once that slot is filled, the next search passes 2, 3 and 4, sets the mark to 5
    // and returns -1.
    for (int32_t i = std::min(mark, size); i < size; ++i) {
        const auto& entry = list[static_cast<size_t>(i)];
        if (!entry || entry->IsFree()) {
            mark = i;
            return i;
        }
    }
    mark = size;
    return -1;
}

TNXHoggetto* TNXHset::FindObjectById(int32_t id) const
{
    return FindObject(IdType(id), IdIndex(id));
}

TNXHoggetto* TNXHset::FindObject(int type, int32_t index) const
{
    // An id leaves 24 bits for the index, so a larger one cannot name an object.
    if (index < 0 || index > 0xFFFFFF)
        return nullptr;
    // Old ids of types 2 and 6 are translated through two parallel lists, and the type may change
    // along with the index. The first match counts, and its result is not translated a second
    // time.
    if (type == 2 || type == 6) {
        const int32_t old = MakeObjectId(static_cast<uint8_t>(type), index);
        for (size_t i = 0; i < m_oldIds.size() && i < m_newIds.size(); ++i)
            if (m_oldIds[i] == old) {
                type = IdType(m_newIds[i]);
                index = IdIndex(m_newIds[i]);
                break;
            }
    }
    if (type < 0 || type >= 25)
        return nullptr;
    return ObjectAt(type, index);
}

TNXHoggetto* TNXHset::GetPageFrameMap(int32_t pageIndex) const
{
    const TNXHoggetto* page = FindObject(0, pageIndex);
    if (!page)
        return nullptr;
    const int32_t idx = page->Rec().Get(RecPage::FrameMap);
    if (idx < 0 || idx > 0xFFFFFF)
        return nullptr;
    // The page's field holds a bare index into list 9, not a full id, so it goes straight to
    // ObjectAt.
    return ObjectAt(9, idx);
}

int32_t RegisterObject(TNXHset* book, int type, int32_t index, TNXHoggetto* object)
{
    return book ? book->RegisterObject(type, index, object) : -1;
}

// Puts an object into a slot and sets its owner, index and marks. A valid index is taken as the
// slot; failing that come the object's own former slot if it is free, the first free slot and the
// end of the list. The book then owns the raw pointer and the caller must not delete it. When -1
// comes back, ownership stays with the caller.
int32_t TNXHset::RegisterObject(int type, int32_t index, TNXHoggetto* object)
{
    if (!object || type < 0 || type >= kObjectTypeCount)
        return -1;
    auto& list = m_lists[static_cast<size_t>(type)];
    // An object that already sits in this list lets go of its old entry.
    // A listed object sits at the slot of its index; the walk is only for
    // one whose index or owner was changed behind the book's back.
    std::unique_ptr<TNXHoggetto> owned;
    if (object->Listed()) {
        const int32_t own = object->Index();
        if (own >= 0 && static_cast<size_t>(own) < list.size() && list[static_cast<size_t>(own)].get() == object) {
            owned = std::move(list[static_cast<size_t>(own)]);
            NoteSlotChange(type, own);
        } else {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == object) {
                    owned = std::move(list[i]);
                    NoteSlotChange(type, static_cast<int32_t>(i));
                    break;
                }
        }
    }
    // An object not found in the list is taken over from the caller. For one already in it, this
    // would make a second owner, which is why the search comes first.
    if (!owned)
        owned.reset(object);

    int32_t slot = -1;
    if (index >= 0 && index <= 0xFFFFFF) {
        slot = index;
    } else {
        // If the object was lifted out of its entry above, that entry is now null, so an object
        // registered again without a wanted index returns to its old slot and keeps its id.
        const int32_t own = object->Index();
        if (own >= 0 && static_cast<size_t>(own) < list.size()
            && (!list[static_cast<size_t>(own)] || list[static_cast<size_t>(own)]->IsFree()))
            slot = own;
        if (slot == -1)
            slot = FirstFreeSlot(type);
    }

    int32_t result;
    // An index past the end is not kept: asking for 10 in a list of 4 appends at slot 4. Callers
    // must therefore use the returned index.
    if (slot == -1 || static_cast<size_t>(slot) >= list.size()) {
        result = static_cast<int32_t>(list.size());
        list.push_back(std::move(owned));
    } else {
        auto& entry = list[static_cast<size_t>(slot)];
        if (entry && entry.get() != object) {
            // The displaced object leaves its slot before its Delete runs, so lookups made
            // meanwhile do not find it there. A standard exception from Delete is dropped, because
            // the new object has to get its place all the same.
            std::unique_ptr<TNXHoggetto> old = std::move(entry);
            try {
                old->Delete();
            } catch (const std::exception&) {
            }
        }
        entry = std::move(owned);
        result = slot;
    }
    object->SetListed(true);
    object->SetOwner(this);
    object->SetIndex(result);
    object->SetRegistered(true);
    NoteSlotChange(type, result);
    // Every placement marks the book changed (appending to a full list too).
    m_modified = true;
    return result;
}

void TNXHset::EmptySlot(int type, int32_t index)
{
    // The object of the slot goes with it; TakeObject hands it over instead.
    TakeObject(type, index);
}

TNXHoggetto* TNXHset::FindSameObject(const TNXHoggetto& object) const
{
    const int type = object.Type();
    if (type >= kObjectTypeCount)
        return nullptr;
    for (const auto& o : m_lists[static_cast<size_t>(type)])
        if (o && o->IsSameAs(object))
            return o.get();
    return nullptr;
}

void TNXHset::FindLibraryObjectsReferring(TNXHoggetto& object, std::vector<TNXHoggetto*>& list) const
{
    const int32_t id = object.GetId();
    // Matches are added to what list already holds, so a caller can gather the results of several
    // calls.
    for (const auto& o : m_lists[static_cast<size_t>(TOggettiHel::custom)])
        if (o && !o->IsFree() && o->RefersTo(id) != 0)
            list.push_back(o.get());
}

TNXHoggetto* TNXHset::FindSameStyle(const TNXHoggetto& style) const
{
    for (const auto& o : m_lists[17])
        if (o && o->IsSameFormat(style))
            return o.get();
    return nullptr;
}

TNXHoggetto* TNXHset::FindPageByAttributeText(const std::string& text) const
{
    const std::string wanted = BookText::Upper(text);
    for (const auto& o : m_lists[0]) {
        if (!o || o->IsFree() || !o->AttrStream())
            continue;
        const std::string& a = o->AttrStream()->Bytes();
        // The text begins after the first 8 bytes. A shorter stream is passed over, because
        // substr(8) would throw on it.
        if (a.size() >= 8 && BookText::Upper(a.substr(8)) == wanted)
            return o.get();
    }
    return nullptr;
}

std::unique_ptr<TNXHoggetto> TNXHset::NewLooseObject(TOggettiHel type)
{
    // testoHtml needs the derived class from the start, since SetType cannot change the class of
    // an existing object. The object stands in no list, and the returned pointer owns it until
    // Register succeeds.
    std::unique_ptr<TNXHoggetto> o =
        type == TOggettiHel::testoHtml ? std::make_unique<TNXHtesto>() : std::make_unique<TNXHoggetto>();
    o->SetOwner(this);
    o->SetType(type);
    o->Delete();
    o->InitAsNew();
    return o;
}

TNXHoggetto* TNXHset::NewObject(TOggettiHel type)
{
    std::unique_ptr<TNXHoggetto> o = NewLooseObject(type);
    o->Register(-1);
    if (!o->Registered())
        return nullptr;
    return o.release();
}

// --- styles ---------------------------------------------------------------

int TNXHset::FindStyleIndex(const std::string& name) const
{
    const auto& list = m_lists[17];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && !list[i]->IsFree() && BookText::EqualNoCase(list[i]->GetName(), name))
            return static_cast<int>(i);
    return -1;
}

TNXHoggetto* TNXHset::FindStyle(const std::string& name) const
{
    const int i = FindStyleIndex(name);
    return i < 0 ? nullptr : ObjectAt(17, i);
}

bool TNXHset::NameExists(const std::string& name, int type) const
{
    if (type < 0 || type >= kObjectTypeCount)
        return false;
    for (const auto& o : m_lists[static_cast<size_t>(type)])
        if (o && !o->IsFree() && BookText::EqualNoCase(o->GetName(), name))
            return true;
    return false;
}

std::string TNXHset::UniqueName(const std::string& name, int type) const
{
    if (!NameExists(name, type))
        return name;
    // Tries 1, 2, 3 and so on: with "Nota" and "Nota 1" taken the answer is "Nota 2". The list is
    // finite, so a free number is found.
    for (int n = 1;; ++n) {
        const std::string candidate = name + " " + std::to_string(n);
        if (!NameExists(candidate, type))
            return candidate;
    }
}

std::string TNXHset::UniqueStyleName(const std::string& name) const
{
    std::string n = name;
    // This exact text is not given to a style as it stands. The form with AA in front still goes
    // through UniqueName and may get a number as well.
    if (n == "\xA7 Custom / +")
        n = "AA\xA7 Custom / +";
    return UniqueName(n, 17);
}

void TNXHset::MakeStyleNamesUnique()
{
    auto& list = m_lists[17];
    // The first live style of a name keeps it, as FindStyle would answer with that one anyway, and
    // later ones are renamed. Case does not count: after "Nota", a style "nota" becomes "nota 1".
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i] || list[i]->IsFree())
            continue;
        const std::string name = list[i]->GetName();
        bool earlier = false;
        for (size_t j = 0; j < i && !earlier; ++j)
            earlier = list[j] && !list[j]->IsFree() && BookText::EqualNoCase(list[j]->GetName(), name);
        if (earlier)
            list[i]->SetName(UniqueStyleName(name));
    }
}

const std::vector<std::string>& TNXHset::StyleNames()
{
    // The result is a member rebuilt at every call, so a caller that needs the names for longer
    // must copy them. The stable sort leaves names that differ only in case in list order.
    m_styleNames.clear();
    for (const auto& o : m_lists[17])
        if (o && !o->IsFree())
            m_styleNames.push_back(o->GetName());
    std::stable_sort(m_styleNames.begin(), m_styleNames.end(),
                     [](const std::string& a, const std::string& b) { return BookText::Lower(a) < BookText::Lower(b); });
    return m_styleNames;
}

void TNXHset::CreateDefaultStyles()
{
    TNXHoggetto* made[2] = {nullptr, nullptr};
    const char* const* names = kDefaultStyleNames;
    for (int k = 0; k < 2; ++k) {
        std::unique_ptr<TNXHoggetto> s = std::make_unique<TNXHoggetto>();
        s->SetOwner(this);
        s->SetType(TOggettiHel::stileParagrafo);
        s->Delete();
        s->SetSubtype(RecStyle::Live);
        s->SetName(names[k]);
        if (k == 1) {
            s->Rec().Set(RecStyle::LeftMargin, 0);
            s->Rec().Set(RecStyle::RightMargin, 0);
        }
        s->Register(-1);
        if (s->Registered())
            made[k] = s.release();
    }
    // The list owns the styles and these members merely point at them; a style that could not be
    // registered leaves null here.
    m_defaultStyle = made[0];
    m_defaultTableStyle = made[1];
    // Registering the styles marked the book changed, but a new book counts as untouched. A call
    // on a book with unsaved changes would lose that mark.
    m_modified = false;
}

void TNXHset::SetDefaultStyles(TNXHoggetto* style, TNXHoggetto* tableStyle)
{
    // Both styles have to stay in this book's lists while they are set here, since nothing is
    // owned through these pointers.
    m_defaultStyle = style;
    m_defaultTableStyle = tableStyle;
}

// --- files, folders and links ---------------------------------------------

namespace {

// Private folders of programs that ended without removing them (killed,
// or the machine went down): their lock is free. A folder without a lock
// file is not known to be ours and stays.
void RemoveDeadTempFolders(const std::string& base)
{
    // Mirrors the name built in GetTempFolder: eight hex digits of the process id, eight of the
    // book's address and the six characters that replace XXXXXX. Process 6699 gives a name that
    // begins with 00001a2b. Change the two together.
    static const QRegularExpression privateName(QStringLiteral("^[0-9a-f]{8}_[0-9a-f]{8}_[A-Za-z0-9]{6}$"));
    const QDir dir(QString::fromStdString(base));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!privateName.match(entry).hasMatch())
            continue;
        const QString folder = dir.filePath(entry);
        const QFileInfo info(folder);
        // The base folder may be shared with other users, so links and folders that belong to
        // someone else are left alone.
        if (info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        const std::string lockPath = folder.toStdString() + "/" + kTempLockName;
        // Getting the lock shows that the owning program is gone, and holding it to the end of
        // this pass keeps others from clearing the same folder. The comparison makes sure that the
        // path still names the file that was locked. If the old bytes cannot be put back, the
        // folder stays for a later attempt.
        const TFileLock lock(lockPath);
        // The old bytes of a book that was being written through go back
        // first: they are not the folder's to lose.
        if (lock.Held() && TFileIdentity::OfPath(lockPath).SameFile(lock.Identity())
            && RestoreInterruptedSaves(folder.toStdString() + "/tmpa/"))
            QDir(folder).removeRecursively();
    }
}

} // namespace

// Clears the private folders of programs that died, putting back first
// the old bytes of a book one of them was writing through.
void ClearDeadTempFolders()
{
    const std::string base = BookServices::Environment().SystemTempPath();
    if (QFileInfo::exists(QString::fromStdString(base)))
        RemoveDeadTempFolders(base);
}

std::string TNXHset::GetTempFolder()
{
    // Made at the first call and reused while it is valid. After a failure m_tempDir is not valid,
    // so the next call tries again.
    if (!m_tempFolder.empty() && m_tempDir && m_tempDir->isValid())
        return m_tempFolder;
    // A private folder (mode 0700) made for this book under a name nobody
    // can claim before us.
    const std::string base = BookServices::Environment().SystemTempPath();
    const std::string pattern = base + BookText::HexLower(static_cast<uint32_t>(getpid()), 8) + "_"
        + BookText::HexLower(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), 8) + "_XXXXXX";
    QDir().mkpath(QString::fromStdString(base));
    RemoveDeadTempFolders(base);
    m_tempDir = std::make_unique<QTemporaryDir>(QString::fromStdString(pattern));
    if (!m_tempDir->isValid()) {
        BookServices::Messages().ShowError("The system can not create a temporary folder (" + base
                                           + "). Please correct and/or increase the powers of your MSWindows user.");
        // The common base folder stands in so that work can go on. Clear does not empty it,
        // because it stops when m_tempDir is not valid.
        m_tempFolder = base;
        return m_tempFolder;
    }
    m_tempFolder = m_tempDir->path().toStdString() + "/";
    // The folder's lock says that its program lives. It is made under
    // another name and locked before it takes its own, so that no other
    // program sees the folder's lock free while this one lives.
    const std::string making = m_tempFolder + kTempLockName + ".new";
    auto lock = std::make_unique<TFileLock>(making, TFileLock::CreateNew);
    // A rename keeps the same file and with it the lock. If either step fails, the folder is used
    // without a lock file.
    if (lock->Held() && ::rename(making.c_str(), (m_tempFolder + kTempLockName).c_str()) == 0)
        m_tempLock = std::move(lock);
    else
        ::unlink(making.c_str());
    return m_tempFolder;
}

std::string TNXHset::UniqueTempFileName(const std::string& path)
{
    const std::string folder = GetTempFolder();
    const std::string name = BookText::SafeBaseName(path);
    const std::string ext = BookText::SafeBaseName(BookText::Extension(name)).empty() ? std::string()
                                                                                      : BookText::Extension(name);
    std::string candidate = name.empty() ? std::string() : folder + name;
    // The bare file name is tried first, then names such as re0a3f1c.gif for a .gif. Links are
    // tested apart because exists() follows them and answers false for one whose target is gone.
    // No file is created, so the caller should create it soon.
    while (candidate.empty() || QFileInfo::exists(QString::fromStdString(candidate))
           || QFileInfo(QString::fromStdString(candidate)).isSymLink())
        candidate = folder + "re" + BookText::HexLower(RandomBelow(4096), 3) + BookText::HexLower(RandomBelow(4096), 3)
            + ext;
    return candidate;
}

std::string TNXHset::UniqueStoredFileName(const std::string& path) const
{
    std::string name = BookText::BaseName(path);
    const std::string ext = BookText::Extension(name);
    auto taken = [this](const std::string& candidate) {
        if (m_storedNames)
            return m_storedNames->names.count(BookText::Lower(candidate)) > 0;
        // Freed objects still in their slots count as well, so their file names are not given out
        // again.
        for (int t : {3, 2, 5, 6})
            for (const auto& o : m_lists[static_cast<size_t>(t)])
                if (o && BookText::EqualNoCase(StoredFileNameOf(*o, t), candidate))
                    return true;
        return false;
    };
    // A taken name gives way to "ed", six hex digits and the old extension. The result is not
    // reserved: it counts as taken once an object holds it in a list or, while the index exists,
    // once that object is appended.
    while (taken(name))
        name = "ed" + BookText::HexLower(RandomBelow(0xFFFFFF), 6) + ext;
    return name;
}

void TNXHset::BeginStoredNameIndex()
{
    // Saves UniqueStoredFileName a walk over four lists for each name while many objects are
    // appended. RegisterObject and PutObject do not add to the index, so it has to be ended before
    // names are chosen for objects placed by them.
    m_storedNames = std::make_unique<TStoredNameIndex>();
    for (int t : {3, 2, 5, 6})
        for (const auto& o : m_lists[static_cast<size_t>(t)])
            if (o)
                m_storedNames->names.insert(BookText::Lower(StoredFileNameOf(*o, t)));
}

void TNXHset::EndStoredNameIndex()
{
    m_storedNames.reset();
}

std::string TNXHset::ResolveCdDrivePath(const std::string& path, bool ask, bool* refused)
{
    if (refused)
        *refused = false;
    TBookEnvironment& env = BookServices::Environment();
    const std::string key = "\\SOFTWARE\\BM\\VortaRD\\";
    std::string folder = env.ReadRegString(key, "cddrive");
    // The user is asked only when no folder is stored and the caller allows it, and the choice is
    // kept for next time. refused tells of a dialog left without an answer, not of a folder that
    // is merely unknown.
    if (folder.empty() && ask) {
        std::string chosen;
        if (env.SelectFolder("Seleccione la ruta del CD / Remplazar CD:", chosen)) {
            folder = chosen;
            env.WriteRegString(key, "cddrive", folder);
        } else if (refused) {
            *refused = true;
        }
    }
    // One closing separator is dropped, because the rest of the path is made to begin with one.
    // With /media/cd/ stored, cddrive:libro/a.tsp becomes /media/cd/libro/a.tsp.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    std::string result = path;
    const std::string mark = "cddrive:";
    // The mark is looked for in a lower-cased copy, so CDDRIVE: counts too, while the result keeps
    // its own spelling.
    for (size_t p = BookText::Lower(result).find(mark); p != std::string::npos;
         p = BookText::Lower(result).find(mark)) {
        std::string rest = result.substr(p + mark.size());
        if (rest.empty() || (rest[0] != '/' && rest[0] != '\\'))
            rest = "/" + rest;
        result = result.substr(0, p) + folder + rest;
    }
    return result;
}

bool TNXHset::ParseBookLink(const std::string& link, std::string& file, bool& isThisBook, int32_t& page)
{
    if (link.rfind("vorta:", 0) != 0) {
        file.clear();
        return false;
    }
    const size_t start = link.rfind("vorta://", 0) == 0 ? 8 : 6;
    const size_t bar = link.find('|', start);
    file = link.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Links written on either system: a backslash separates folders too.
    std::replace(file.begin(), file.end(), '\\', '/');
    if (BookText::StartsWithNoCase(file, "cddrive:")) {
        bool refused = false;
        // page is input as well as output: a caller that passes -2 allows the user to be asked for
        // the CD folder, so page must be set before the call.
        file = ResolveCdDrivePath(file, page == -2, &refused);
        if (refused) {
            file.clear();
            return false;
        }
        file = QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
    }
    isThisBook = BookText::Lower(file) == BookText::Lower(m_fileName);
    // A relative name counts from the folder of this book, so books that are moved together keep
    // their links.
    if (!isThisBook && !file.empty() && file[0] != '/')
        file = BookText::FolderOf(m_fileName) + file;
    if (bar == std::string::npos) {
        page = -2; // the cover page
    } else {
        // Twelve characters are as many as ParseInt accepts. Nothing after the bar gives -2 like a
        // missing bar, a negative or unreadable number gives 0, and "7" gives 7.
        const std::string text = link.substr(bar + 1, 12);
        int64_t n = 0;
        if (text.empty())
            page = -2;
        else if (!ParseInt(text, n) || n < 0)
            page = 0;
        else
            page = static_cast<int32_t>(n);
    }
    return true;
}

TTextMetrics TNXHset::GetFontMetrics(const std::string& fontName)
{
    // Asks the source in force at the moment of the call and keeps no copy, so one registered
    // later takes effect at once.
    return BookServices::FontMetrics().GetTextMetrics(fontName);
}
