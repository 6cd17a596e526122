// Page passwords: slots folded onto keys, the password file and the
// settings-store fallback, the cipher key, and the protected form of a page
// (layout, round trip, wrong passwords, damaged forms, the book's use).
#include "BookFakes.h"
#include "TestEnv.h"
#include "codecs/Blowunit.h"
#include "codecs/Cryptcon.h"
#include "codecs/LZRW1.h"
#include "book/uNXHtext.h"
#include "book/uPagePasswords.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/u3Utils_text.h"
#include "platform/FileFaults.h"
#include "platform/IniFile.h"
#include "platform/ProgramKind.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pagePasswordsTest {

namespace {

class PagePasswordsTest : public ::testing::Test, public BookTestBase {
protected:
    std::string dir;
    TNXHset book;

    void SetUp() override
    {
        dir = tometest::newScratchSubdir(QString::fromStdString(
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .toStdString();
        // A loaded book: its password file is the book file with ".tsp".
        book.SetFileNameField(dir + "/libro.nxh");
        book.SetPasswordFile(dir + "/libro.tsp");
    }

    std::string Tsp() const { return dir + "/libro.tsp"; }
    std::string FileValue(const std::string& key) const { return TIniFile(Tsp()).ReadString("globalpasswords", key, "<none>"); }
};

std::string Raw(const std::string& path) { return tometest::readFile(QString::fromStdString(path)).toStdString(); }

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

unsigned ModeOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

std::string ReadRegistryValue(const std::string& key, const std::string& name)
{
    TRegistry reg;
    if (!reg.OpenKey(key, false))
        return "<no key>";
    if (!reg.ValueExists(name))
        return "<no value>";
    return reg.ReadString(name);
}

// Sets the program kind for a scope.
class ProgramKindScope {
public:
    explicit ProgramKindScope(platform::ProgramKind kind) : m_old(platform::programKind()) { platform::setProgramKind(kind); }
    ~ProgramKindScope() { platform::setProgramKind(m_old); }

private:
    platform::ProgramKind m_old;
};

uint32_t LE32At(const std::string& s, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

std::string Encoded(const std::string& plain, const std::string& password)
{
    TMemoryStream s(plain);
    EXPECT_TRUE(EncodeProtectedPage(s, password));
    return s.Bytes();
}

} // namespace

// --- slots and keys ---------------------------------------------------------------------

TEST(PagePasswordSlots, FoldOntoKeyNumbers)
{
    const struct {
        int slot, key;
    } cases[] = {{0, -1}, {1, 1}, {3, 3}, {127, 127}, {128, 0}, {129, 1}, {131, 3},
                 {254, 126}, {255, -1}, {-1, -1}, {256, -1}, {1000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PagePasswordKeyNumber(c.slot), c.key) << c.slot;
}

TEST_F(PagePasswordsTest, SlotsShareTheirKeyInThePasswordFile)
{
    SetPagePassword(131, book, "tres");
    EXPECT_EQ(FileValue("pass3"), "tres");
    EXPECT_EQ(GetPagePassword(3, book), "tres");
    EXPECT_EQ(GetPagePassword(131, book), "tres");
    SetPagePassword(3, book, "otra");
    EXPECT_EQ(GetPagePassword(131, book), "otra");

    SetPagePassword(128, book, "cero");
    EXPECT_EQ(FileValue("pass0"), "cero");
    EXPECT_EQ(GetPagePassword(128, book), "cero");
    EXPECT_EQ(GetPagePassword(0, book), ""); // slot 0 has no password, whatever key 0 holds

    // Slots 0 and 255 write nothing.
    const std::string before = Raw(Tsp());
    SetPagePassword(0, book, "x");
    SetPagePassword(255, book, "y");
    EXPECT_EQ(Raw(Tsp()), before);
    EXPECT_EQ(GetPagePassword(255, book), "");

    // The file is an ordinary ini file with CRLF lines.
    EXPECT_NE(before.find("[globalpasswords]\r\n"), std::string::npos);
    EXPECT_NE(before.find("pass3=otra\r\n"), std::string::npos);
    EXPECT_NE(before.find("pass0=cero\r\n"), std::string::npos);
}

TEST_F(PagePasswordsTest, PasswordFileIsPrivateAndTheProbeLeavesNoFile)
{
    SetPagePassword(5, book, "secreto");
    EXPECT_EQ(ModeOf(Tsp()), 0600u);
    EXPECT_FALSE(Exists(Tsp() + "1"));
    EXPECT_EQ(GetPagePassword(5, book), "secreto");
    EXPECT_FALSE(Exists(Tsp() + "1"));
    // Nothing went to the settings store.
    EXPECT_EQ(ReadRegistryValue(PagePasswordRegistryKey(book), "pass5"), "<no key>");
}

TEST_F(PagePasswordsTest, ClearKeepsTheKeyWithAnEmptyValue)
{
    SetPagePassword(7, book, "siete");
    ClearPagePassword(135, book);
    EXPECT_TRUE(TIniFile(Tsp()).ValueExists("globalpasswords", "pass7"));
    EXPECT_EQ(FileValue("pass7"), "");
    EXPECT_EQ(GetPagePassword(7, book), "");
    std::string pw = "stale";
    EXPECT_FALSE(DefaultPagePasswords().GetPagePassword(book, 7, pw));
    EXPECT_EQ(pw, "");
}

TEST_F(PagePasswordsTest, FilesWrittenByHandFollowTheWindowsRules)
{
    tometest::writeFile(QString::fromStdString(Tsp()),
                        "; notas\r\n[GlobalPasswords]\r\nPASS5 = secreto\r\npass6=\"  entre comillas  \"\r\n"
                        "[otra]\r\npass7=no\r\n");
    EXPECT_EQ(GetPagePassword(5, book), "secreto");
    EXPECT_EQ(GetPagePassword(133, book), "secreto");
    EXPECT_EQ(GetPagePassword(6, book), "  entre comillas  ");
    EXPECT_EQ(GetPagePassword(7, book), "");
    EXPECT_EQ(GetPagePassword(8, book), "");
    // A missing file is no password.
    QFile::remove(QString::fromStdString(Tsp()));
    EXPECT_EQ(GetPagePassword(5, book), "");
}

// --- the fallback ---------------------------------------------------------------------------

TEST_F(PagePasswordsTest, AnUnwritableFileSendsPasswordsToTheSettingsStore)
{
    // The probe file cannot be made beside the password file (a permission
    // would not stop root).
    namespace ff = platform::filefaults;
    ff::Scope faults;
    ff::FailCreate("libro.tsp1.");
    book.Header().Set(BookHdr::Title, "Mi libro");
    SetPagePassword(140, book, "doce");
    EXPECT_FALSE(Exists(Tsp()));
    EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{}); // no probe left behind

    std::string keyName = MakeSafeName(book.NXHFileName()) + "-Mi libro";
    std::replace(keyName.begin(), keyName.end(), '/', '_');
    EXPECT_EQ(PagePasswordRegistryKey(book), "\\SOFTWARE\\BM\\Tomescribe_S\\Pass\\" + keyName + "\\globalpasswords");
    const std::string regKey = PagePasswordRegistryKey(book);
    EXPECT_EQ(ReadRegistryValue(regKey, "pass12"), "doce");
    // ...and read back from there, since the file cannot hold them.
    EXPECT_EQ(GetPagePassword(12, book), "doce");
    EXPECT_EQ(GetPagePassword(140, book), "doce");
    ClearPagePassword(12, book);
    EXPECT_EQ(ReadRegistryValue(regKey, "pass12"), "");
    EXPECT_EQ(GetPagePassword(12, book), "");

    // A file that can no longer be written may still hold older passwords:
    // the one written last, in the store, is the one read; the file answers
    // for the slots the store does not hold.
    tometest::writeFile(QString::fromStdString(Tsp()), "[globalpasswords]\r\npass13=del archivo\r\npass15=quince\r\n");
    EXPECT_EQ(GetPagePassword(13, book), "del archivo");
    SetPagePassword(13, book, "en registro");
    SetPagePassword(14, book, "catorce");
    EXPECT_EQ(GetPagePassword(13, book), "en registro");
    EXPECT_EQ(GetPagePassword(14, book), "catorce");
    EXPECT_EQ(GetPagePassword(15, book), "quince");

    // The settings file is private to its owner.
    EXPECT_EQ(ModeOf(SettingsStore::instance().fileName()), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(QString::fromStdString(SettingsStore::instance().fileName())).absolutePath().toStdString()),
              0700u);
}

TEST_F(PagePasswordsTest, AWriteThatFailsAfterTheProbeIsReadBackFromTheSettingsStore)
{
    namespace ff = platform::filefaults;
    const std::string regKey = PagePasswordRegistryKey(book);
    const struct {
        const char* what;
        std::function<void()> fault;
    } faults[] = {
        {"create", [] { ff::FailCreate("libro.tsp.tmp"); }},
        {"write", [] { ff::FailWriteAfter("libro.tsp.tmp", 5); }},
        {"rename", [] { ff::FailRename("libro.tsp"); }},
    };
    for (const auto& f : faults) {
        QFile::remove(QString::fromStdString(Tsp()));
        SetPagePassword(5, book, "vieja");
        {
            // The probe file is written; the password file itself is not.
            ff::Scope scope;
            f.fault();
            SetPagePassword(5, book, "nueva");
            SetPagePassword(134, book, "seis");
        }
        EXPECT_EQ(FileValue("pass5"), "vieja") << f.what;
        EXPECT_EQ(FileValue("pass6"), "<none>") << f.what;
        EXPECT_EQ(ReadRegistryValue(regKey, "pass5"), "nueva") << f.what;
        EXPECT_EQ(GetPagePassword(5, book), "nueva") << f.what;
        EXPECT_EQ(GetPagePassword(6, book), "seis") << f.what;
        EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files), QStringList{"libro.tsp"}) << f.what;

        // Once the file takes a slot again, the store's older value is gone.
        SetPagePassword(5, book, "otra");
        ClearPagePassword(6, book);
        EXPECT_EQ(FileValue("pass5"), "otra") << f.what;
        EXPECT_EQ(ReadRegistryValue(regKey, "pass5"), "<no value>") << f.what;
        EXPECT_EQ(ReadRegistryValue(regKey, "pass6"), "<no value>") << f.what;
        EXPECT_EQ(GetPagePassword(5, book), "otra") << f.what;
        EXPECT_EQ(GetPagePassword(6, book), "") << f.what;
    }
}

TEST_F(PagePasswordsTest, FallbackKeyIsOneKeyName)
{
    book.SetFileNameField(dir + "/sub dir/libro.nxh");
    book.SetPasswordFile(dir + "/sub dir/libro.tsp");
    book.Header().Set(BookHdr::Title, "a\\..\\..\\b/c");
    const std::string key = PagePasswordRegistryKey(book);
    const std::string prefix = "\\SOFTWARE\\BM\\Tomescribe_S\\Pass\\";
    ASSERT_EQ(key.rfind(prefix, 0), 0u);
    const std::string rest = key.substr(prefix.size());
    const std::string suffix = "\\globalpasswords";
    ASSERT_GE(rest.size(), suffix.size());
    ASSERT_EQ(rest.substr(rest.size() - suffix.size()), suffix);
    const std::string name = rest.substr(0, rest.size() - suffix.size());
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(' '), std::string::npos); // MakeSafeName
    EXPECT_NE(name.find("-a_.._.._b_c"), std::string::npos);

    // The folder does not exist: the store takes the password under that single key.
    SetPagePassword(2, book, "dos");
    EXPECT_EQ(ReadRegistryValue(key, "pass2"), "dos");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(prefix, false));
    const std::vector<std::string> names = reg.GetKeyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_EQ(GetPagePassword(2, book), "dos");
}

// --- which file ----------------------------------------------------------------------------------

TEST_F(PagePasswordsTest, NewBookKeepsItsPasswordsInItsTemporaryPasswordFile)
{
    TNXHset fresh;
    ASSERT_TRUE(fresh.NXHFileName().empty());
    const std::string tmp = fresh.PasswordFile();
    ASSERT_EQ(QFileInfo(QString::fromStdString(tmp)).fileName(), "tmppass.tsp");
    EXPECT_EQ(PagePasswordFileName(fresh), tmp);
    SetPagePassword(1, fresh, "uno");
    EXPECT_EQ(TIniFile(tmp).ReadString("globalpasswords", "pass1", ""), "uno");
    EXPECT_EQ(ModeOf(tmp), 0600u);
    EXPECT_EQ(GetPagePassword(129, fresh), "uno");
    EXPECT_EQ(ReadRegistryValue(PagePasswordRegistryKey(fresh), "pass1"), "<no key>");

    // The authoring program keeps to the book's password file field; a book
    // without one uses the book file with ".tsp".
    EXPECT_EQ(PagePasswordFileName(book), Tsp());
    book.SetPasswordFile("");
    book.SetFileNameField(dir + "/otro.libro.nxh");
    EXPECT_EQ(PagePasswordFileName(book), dir + "/otro.libro.tsp");
    book.SetFileNameField(dir + "/sin.ext/libro");
    EXPECT_EQ(PagePasswordFileName(book), dir + "/sin.ext/libro.tsp");
    book.SetFileNameField("");
    EXPECT_EQ(PagePasswordFileName(book), "");
    // Neither name nor file: only the settings store can hold it (nothing
    // is written into the working folder).
    SetPagePassword(4, book, "cuatro");
    EXPECT_FALSE(Exists(".tsp"));
    EXPECT_EQ(GetPagePassword(4, book), "cuatro");
}

TEST_F(PagePasswordsTest, ReadingProgramUsesItsOwnFileAndKey)
{
    ProgramKindScope reading(platform::ProgramKind::Reading);
    EXPECT_EQ(PagePasswordFileName(book), dir + "/libro.tvp");
    SetPagePassword(9, book, "nueve");
    EXPECT_EQ(TIniFile(dir + "/libro.tvp").ReadString("globalpasswords", "pass9", ""), "nueve");
    EXPECT_EQ(ModeOf(dir + "/libro.tvp"), 0600u);
    EXPECT_FALSE(Exists(Tsp()));
    EXPECT_FALSE(Exists(dir + "/libro.tvp1"));
    EXPECT_EQ(PagePasswordRegistryKey(book).rfind("\\SOFTWARE\\BM\\Tomeviewer_S\\Pass\\", 0), 0u);
}

// --- the cipher key ------------------------------------------------------------------------------

TEST(PagePasswordKey, CaseAndLengthEquivalences)
{
    const std::string twenty = "AbCdEfGhIjKlMnOpQrSt";
    const struct {
        std::string password, key;
    } cases[] = {
        {"", "5820937146fadbec"},
        {"Clave", "clave5820937146f"},
        {"CLAVE", "clave5820937146f"},
        {"abcdefghijklmno", "abcdefghijklmno5"},
        {twenty, "abcdefghijklmnop"},
        {twenty.substr(0, 16), "abcdefghijklmnop"},
        {"\xD1" "and\xFA", "\xD1" "and\xFA" "5820937146f"}, // letters beyond ASCII are kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PagePasswordCipherKey(c.password, true), c.key) << c.password;
        EXPECT_EQ(PagePasswordCipherKey(c.password, false), c.key) << c.password;
    }
}

TEST(PagePasswordCodec, EquivalentPasswordsOpenEachOthersPages)
{
    const std::string page = std::string("<Z S0 >Texto protegido") + '\0';
    const std::string twenty = "AbCdEfGhIjKlMnOpQrSt";
    const std::pair<std::string, std::string> pairs[] = {
        {"Secreto", "sECRETO"}, {twenty, twenty.substr(0, 16)}, {twenty.substr(0, 16), twenty + "xyz"}};
    for (const auto& [a, b] : pairs) {
        TMemoryStream s(Encoded(page, a));
        EXPECT_TRUE(DecodeProtectedPage(s, b)) << a << " / " << b;
        EXPECT_EQ(s.Bytes(), page);
    }
}

// --- the protected form ---------------------------------------------------------------------------

TEST(PagePasswordCodec, LayoutPaddingAndLengthField)
{
    // A 6-byte page compresses to 17 bytes: 7 zero bytes of padding, 24 + 4 bytes.
    const std::string page = "<Z S0>";
    const std::string packed = Tlzrw1::CompressBytes(page, TCompressMode::Fast);
    ASSERT_EQ(packed.size(), 17u);
    const std::string form = Encoded(page, "clave");
    ASSERT_EQ(form.size(), 28u);
    EXPECT_EQ(LE32At(form, 24), 17u);
    const std::string key = PagePasswordCipherKey("clave", true);
    EXPECT_EQ(TBlowFish::DecipherECB(form.substr(0, 24), key), packed + std::string(7, '\0'));

    // Other sizes, a multiple of 8 among them (no padding), and a page of several chunks.
    std::string big = "<Z S0 >";
    for (int i = 0; big.size() < 100000; ++i)
        big += "l\xEDnea " + std::to_string(i * 7919 % 1000) + '\0';
    for (const std::string& p : {std::string("<Z S0 >"), std::string("<Z S0 >abcdefghijklmnop"), big}) {
        const std::string z = Tlzrw1::CompressBytes(p, TCompressMode::Fast);
        const size_t padded = (z.size() + 7) / 8 * 8;
        TMemoryStream s(p);
        s.SetPosition(3);
        ASSERT_TRUE(EncodeProtectedPage(s, "Clave"));
        EXPECT_EQ(s.Position(), 0);
        ASSERT_EQ(s.Bytes().size(), padded + 4);
        EXPECT_EQ(LE32At(s.Bytes(), padded), z.size());
        EXPECT_EQ(TBlowFish::DecipherECB(s.Bytes().substr(0, padded), PagePasswordCipherKey("clave", false)),
                  z + std::string(padded - z.size(), '\0'));
        s.SetPosition(5);
        ASSERT_TRUE(DecodeProtectedPage(s, "CLAVE"));
        EXPECT_EQ(s.Position(), 0);
        EXPECT_EQ(s.Bytes(), p);
    }
}

TEST(PagePasswordCodec, WrongPasswordsAndDamagedFormsChangeNothing)
{
    std::vector<std::string> blockMessages;
    SetCryptoMessageProc([&](const std::string& m) { blockMessages.push_back(m); });
    const std::string page = std::string("<Z S0 >P\xE1gina con su texto, bastante larga para comprimirse bien. ") + '\0';
    const std::string form = Encoded(page, "correcta");

    for (const char* wrong : {"incorrecta", "", "correct", "correcta1", "c0rrecta", "x"}) {
        TMemoryStream s(form);
        s.SetPosition(7);
        EXPECT_FALSE(DecodeProtectedPage(s, wrong)) << wrong;
        EXPECT_EQ(s.Bytes(), form) << wrong;
        EXPECT_EQ(s.Position(), 0);
    }

    auto withLength = [&](uint32_t len) {
        std::string f = form.substr(0, form.size() - 4);
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
        return f;
    };
    const uint32_t goodLength = LE32At(form, form.size() - 4);
    const size_t cipherSize = form.size() - 4;
    const std::string damaged[] = {
        "",
        "abc",
        form.substr(0, form.size() - 1),          // cipher text not whole blocks
        form.substr(8),                           // first block gone
        withLength(0),
        withLength(static_cast<uint32_t>(cipherSize + 1)),
        withLength(static_cast<uint32_t>(cipherSize - 8)), // more padding than a block
        withLength(0xFFFFFFFFu),
        withLength(goodLength - 1),               // the compressed data cut short
    };
    for (const std::string& d : damaged) {
        TMemoryStream s(d);
        EXPECT_FALSE(DecodeProtectedPage(s, "correcta")) << d.size();
        EXPECT_EQ(s.Bytes(), d);
        EXPECT_EQ(s.Position(), 0);
    }
    // The cipher says why it refused a cipher text of broken blocks.
    EXPECT_FALSE(blockMessages.empty());
    SetCryptoMessageProc({});

    // Right password, but not paragraph markup: not accepted.
    const std::string notMarkup = Encoded("hola, mundo", "correcta");
    TMemoryStream s(notMarkup);
    EXPECT_FALSE(DecodeProtectedPage(s, "correcta"));
    EXPECT_EQ(s.Bytes(), notMarkup);
}

// --- the book's use of the store ----------------------------------------------------------------

TEST_F(PagePasswordsTest, BookServiceDefaultsToTheStore)
{
    BookServices::SetPasswords(nullptr);
    EXPECT_EQ(BookServices::Passwords(), &DefaultPagePasswords());
    BookServices::SetPasswords(&passwords);
    EXPECT_EQ(BookServices::Passwords(), &passwords);
    RegisterPagePasswords();
    EXPECT_EQ(BookServices::Passwords(), &DefaultPagePasswords());
}

TEST_F(PagePasswordsTest, ProtectedPagesThroughTheBook)
{
    RegisterPagePasswords();
    TNXHset loaded;
    loaded.SetPasswordFile(Tsp());
    SetPagePassword(3, book, "Clave");

    auto page = MakeObject(&book, 0);
    page->InitAsNew();
    page->SetIndex(2);
    const std::string plain = std::string("<Z S0 >texto secreto") + '\0';
    page->SetMemoryData(std::make_unique<TMemoryStream>(plain));
    page->Rec().Set(RecPage::PasswordSlot, 131);

    // Saved enciphered under slot 3; opened again with the password of the file.
    auto back = RoundTrip({page.get()}, loaded);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Rec().Get(RecPage::PasswordSlot), 3);
    const std::string cipher = back[0]->MemoryData()->Bytes();
    EXPECT_EQ(cipher.size() % 8, 4u);
    EXPECT_EQ(cipher.find("secreto"), std::string::npos);
    EXPECT_TRUE(DecodifIfNeeded(*back[0]));
    EXPECT_EQ(back[0]->Rec().Get(RecPage::PasswordSlot), 131);
    EXPECT_EQ(back[0]->MemoryData()->Bytes(), plain);

    // A wrong password in the file: the page keeps its enciphered bytes,
    // the slot's password is cleared, and a later save writes the page
    // exactly as it was stored.
    auto enc = RoundTrip({page.get()}, loaded); // page enciphered again, slot 3
    SetPagePassword(3, book, "Otra");
    const std::string stored = enc[0]->MemoryData()->Bytes();
    EXPECT_FALSE(DecodifIfNeeded(*enc[0]));
    EXPECT_EQ(enc[0]->MemoryData()->Bytes(), stored);
    EXPECT_EQ(enc[0]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_TRUE(TIniFile(Tsp()).ValueExists("globalpasswords", "pass3"));
    EXPECT_EQ(FileValue("pass3"), "");
    TNXHtesto copy;
    copy.Assign(*enc[0]);
    EXPECT_EQ(copy.MemoryData()->Bytes(), WrongPasswordPageText());
    auto again = RoundTrip({enc[0].get()}, loaded);
    EXPECT_EQ(again[0]->Rec().Get(RecPage::PasswordSlot), 3);
    EXPECT_EQ(again[0]->MemoryData()->Bytes(), stored);

    // With the right password back it opens.
    SetPagePassword(131, book, "clave");
    EXPECT_TRUE(DecodifIfNeeded(*again[0]));
    EXPECT_EQ(again[0]->MemoryData()->Bytes(), plain);
}

TEST_F(PagePasswordsTest, APagePasswordSetWhileThePasswordFileFailsStillEnciphersThePage)
{
    RegisterPagePasswords();
    TNXHset loaded; // the same book, loaded again
    loaded.SetFileNameField(book.NXHFileName());
    loaded.SetPasswordFile(Tsp());
    auto page = MakeObject(&book, 0);
    page->InitAsNew();
    page->SetIndex(2);
    const std::string plain = std::string("<Z S0 >texto secreto") + '\0';
    page->SetMemoryData(std::make_unique<TMemoryStream>(plain));
    page->Rec().Set(RecPage::PasswordSlot, 134);
    {
        platform::filefaults::Scope scope;
        platform::filefaults::FailRename("libro.tsp");
        SetPagePassword(6, book, "Clave");
    }
    ASSERT_FALSE(Exists(Tsp()));

    std::vector<std::string> errors;
    auto back = RoundTrip({page.get()}, loaded, &errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(back[0]->Rec().Get(RecPage::PasswordSlot), 6);
    EXPECT_EQ(back[0]->MemoryData()->Bytes().find("secreto"), std::string::npos);
    EXPECT_TRUE(DecodifIfNeeded(*back[0]));
    EXPECT_EQ(back[0]->MemoryData()->Bytes(), plain);

    // A password that cannot be read anywhere: the page is not written in
    // plain, and the save is told why.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(PagePasswordRegistryKey(book), false));
    ASSERT_TRUE(reg.DeleteValue("pass6"));
    auto lost = RoundTrip({page.get()}, loaded, &errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "No se encuentra la contraseña de la página2. La página no se guardó.");
    EXPECT_EQ(lost[0]->Rec().Get(RecPage::PasswordSlot), 6);
    EXPECT_EQ(lost[0]->MemoryData(), nullptr);
}

} // namespace pagePasswordsTest
