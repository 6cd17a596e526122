/*
 * Reads, patches and builds book files as plain byte strings, so a test can check or damage exact
 * offsets without going through the loader. A test reads a whole file into a string, looks at or
 * changes numbers stored low byte first, and writes the string back. Other helpers fill a book
 * with known data for round trips, or assemble a file from raw records for layouts of fewer
 * entries. The fixture makes the folder in SetUp, which has to run before paths are built from it.
 */
#include "BookFileTestUtil.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bookfiletest {

// A file that can't be opened gives the text "<missing>", which keeps it apart from an empty file,
// read as "".
std::string ReadAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The size is passed along because book bytes contain zeros, where a C string would end.
    tometest::writeFile(QString::fromStdString(path), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool Exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

int32_t I32(const std::string& f, size_t at)
{
    // A field reaching past the end gives INT32_MIN, so a short file fails a comparison instead of
    // being read out of bounds.
    if (at + 4 > f.size())
        return INT32_MIN;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(f[at + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

// There is no length check here: the caller makes sure both bytes exist. The cast restores the
// sign, so FC FF reads as -4.
int16_t I16(const std::string& f, size_t at)
{
    return static_cast<int16_t>(static_cast<uint8_t>(f[at]) | (static_cast<uint8_t>(f[at + 1]) << 8));
}

void SetI16(std::string& f, size_t at, int16_t v)
{
    f[at] = static_cast<char>(v & 0xFF);
    f[at + 1] = static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

void SetI32(std::string& f, size_t at, int32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        f[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

std::string Name(const std::string& f, size_t at)
{
    // The first byte is the length. substr cuts a text that runs past the end, but throws if the
    // length byte itself is beyond the end.
    return f.substr(at + 1, static_cast<uint8_t>(f[at]));
}

std::string WithoutCounter(std::string f)
{
    if (f.size() >= 1636)
        f.replace(1632, 4, "####");
    return f;
}

long FirstDifference(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    // When one string is the start of the other, the difference lies where the shorter ends: "abc"
    // and "ab" give 2.
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += "[" + l + "]\n";
    return s;
}

std::vector<int> EveryType()
{
    return {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24};
}

std::string DataOf(int type)
{
    if (type == 0)
        return std::string("<Z S0 >texto") + '\0';
    if (type == 5) {
        std::string gif(3013, '\x11');
        gif.replace(0, 6, "GIF89a");
        // 3006 + 7 is the full 3013, so the marker ends the data and a cut copy shows.
        gif.replace(3006, 7, "picture");
        return gif;
    }
    return "data of " + std::to_string(type);
}

// A failed ASSERT leaves only this function; the calling test goes on.
void FillEveryType(TNXHset& book, FakePasswords& passwords)
{
    for (int t : EveryType()) {
        TNXHoggetto* o = book.NewObject(static_cast<TOggettiHel>(t));
        ASSERT_NE(o, nullptr) << t;
        if (t == 4)
            o->SetName("palabra");
        if (t == 8)
            o->Rec().Set(RecTable::HasData, 1);
        if (t == 7)
            o->SetSubtype(0);
        if (t == 1) { // a web address (the loader gives older links this subtype)
            o->Rec().Set(RecLink::Address, "http://example.org/");
            o->SetSubtype(RecLink::WebAddress);
        }
        if (t == 0)
            o->Rec().Set(RecPage::Title, "Portada");
        const TBlobPlaces p = BlobPlacesOf(static_cast<uint8_t>(t));
        if (p.HasData())
            o->SetMemoryData(std::make_unique<TMemoryStream>(DataOf(t)));
        if (p.HasAttr()) {
            TMemoryStream a;
            a.WriteInteger(0);
            a.WriteBytes("name=\"x" + std::to_string(t) + "\"\r\n");
            o->SetAttrStream(std::make_unique<TMemoryStream>(a.Bytes()));
        }
    }
    // The protected page (page 1), held deciphered, then a free page.
    TNXHoggetto* secret = book.NewObject(TOggettiHel::testoHtml);
    // The loop made one page, at index 0, so this one must be 1, the index the tests look up.
    ASSERT_EQ(secret->Index(), 1);
    secret->SetMemoryData(std::make_unique<TMemoryStream>(std::string("<Z S0 >secreto") + '\0'));
    secret->Rec().Set(RecPage::PasswordSlot, 3 + 128);
    passwords.passwords[3] = "K";
    book.NewObject(TOggettiHel::testoHtml)->Delete();
    // The last page again a plain one, so every type ends with a live object.
    TNXHoggetto* last = book.NewObject(TOggettiHel::testoHtml);
    last->SetMemoryData(std::make_unique<TMemoryStream>(DataOf(0)));
}

std::string Record(int type, int size, const std::function<void(TObjectRecord&)>& fill)
{
    (void)type;
    TObjectRecord r;
    fill(r);
    // Only the first `size` bytes are kept; a field set beyond them is lost.
    return std::string(reinterpret_cast<const char*>(r.Data()), static_cast<size_t>(size));
}

void OldBook::Add(int type, const std::string& record)
{
    records[static_cast<size_t>(type)].push_back(record);
    // The directory holds one size per type, so records of one type must have equal lengths.
    sizes[static_cast<size_t>(type)] = static_cast<int>(record.size());
}

std::string OldBook::Bytes() const
{
    TBookHeader h;
    h.Set(BookHdr::Magic, "KOVO");
    h.Set(BookHdr::Title, "Viejo");
    // The header stores the highest type index, not the count: 9 entries are written as 8.
    h.Set(BookHdr::TypeCount, static_cast<uint8_t>(entries - 1));
    h.Set(BookHdr::Version, static_cast<int16_t>(version));
    h.Set(BookHdr::SaveCounter, 7);
    std::string f(reinterpret_cast<const char*>(h.Data()), kBookHeaderSize);
    std::string area;
    for (int t = 0; t < entries; ++t) {
        const auto& list = records[static_cast<size_t>(t)];
        std::string e(12, '\0');
        // The offset is taken before this type's records are appended. With a 292-byte page, a
        // 93-byte type 2 and a 667-byte type 6, the offsets are 0, 292 and 385, and the area ends
        // at 1052.
        SetI32(e, 0, static_cast<int32_t>(area.size()));
        SetI32(e, 4, sizes[static_cast<size_t>(t)]);
        SetI32(e, 8, static_cast<int32_t>(list.size()));
        f += e;
        for (const auto& r : list)
            area += r;
    }
    std::string r(4, '\0');
    SetI32(r, 0, static_cast<int32_t>(area.size()));
    return f + r + area + blobs;
}

void BookFileTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The closing slash is needed because Path just appends the name.
    m_dir = tometest::newScratchSubdir(QString("bookfile_") + info->name()).toStdString() + "/";
}

std::vector<std::string> BookFileTest::FilesLike(const std::string& text) const
{
    std::vector<std::string> out;
    const QDir d(QString::fromStdString(m_dir));
    for (const QString& n : d.entryList(QDir::Files | QDir::Hidden))
        if (n.toStdString().find(text) != std::string::npos)
            out.push_back(n.toStdString());
    return out;
}

} // namespace bookfiletest
