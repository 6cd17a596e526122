/*
 * Checks text held in a book's code page against a Hunspell dictionary, word by word or in steps
 * over a buffer. A locale id gives the dictionary's name and the code page; Open loads the files,
 * and words are converted on their way to the engine and back. In the stepwise check StartBuffer
 * sets the text, CheckBuffer stops at the first finding and records its stretch, and a change,
 * skip, ignore, add or delete method then sets the position for the next call. A mutex guards the
 * engine.
 */
#include "tools/uKoSpellChecker.h"

#include "book/uNXHservices.h"
#include "foundation/uDialogFactories.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/AsciiText.h"

#include <hunspell.hxx>

#include <QChar>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// --- locale ids ----------------------------------------------------------------------------

struct TLocaleEntry {
    // The low ten bits are the language and the rest tells its variants apart: 2058 is 2 * 1024 +
    // 10 and 1034 is 1024 + 10, both Spanish.
    int id;
    const char* tag; // language_TERRITORY, as dictionaries are named
    // What tells the locale from another of the same language and country.
    const char* note = nullptr;
};

// The locale ids of the languages this system knows, with the names their
// dictionaries carry.
constexpr TLocaleEntry kLocales[] = {
    {1025, "ar_SA"}, {1026, "bg_BG"}, {1027, "ca_ES"}, {1028, "zh_TW"}, {1029, "cs_CZ"}, {1030, "da_DK"},
    {1031, "de_DE"}, {1032, "el_GR"}, {1033, "en_US"}, {1034, "es_ES", "alfabetización tradicional"}, {1035, "fi_FI"}, {1036, "fr_FR"},
    {1037, "he_IL"}, {1038, "hu_HU"}, {1039, "is_IS"}, {1040, "it_IT"}, {1041, "ja_JP"}, {1042, "ko_KR"},
    {1043, "nl_NL"}, {1044, "nb_NO"}, {1045, "pl_PL"}, {1046, "pt_BR"}, {1048, "ro_RO"}, {1049, "ru_RU"},
    {1050, "hr_HR"}, {1051, "sk_SK"}, {1053, "sv_SE"}, {1054, "th_TH"}, {1055, "tr_TR"}, {1058, "uk_UA"},
    {1060, "sl_SI"}, {1061, "et_EE"}, {1062, "lv_LV"}, {1063, "lt_LT"}, {1069, "eu_ES"}, {1110, "gl_ES"},
    {2052, "zh_CN"}, {2055, "de_CH"}, {2057, "en_GB"}, {2058, "es_MX"}, {2060, "fr_BE"}, {2064, "it_CH"},
    {2067, "nl_BE"}, {2068, "nn_NO"}, {2070, "pt_PT"}, {3079, "de_AT"}, {3081, "en_AU"}, {3082, "es_ES"},
    {3084, "fr_CA"}, {4105, "en_CA"}, {4106, "es_GT"}, {4108, "fr_CH"}, {5129, "en_NZ"}, {5130, "es_CR"},
    {6153, "en_IE"}, {6154, "es_PA"}, {7177, "en_ZA"}, {7178, "es_DO"}, {8202, "es_VE"}, {9226, "es_CO"},
    {10250, "es_PE"}, {11274, "es_AR"}, {12298, "es_EC"}, {13322, "es_CL"}, {14346, "es_UY"}, {15370, "es_PY"},
    {16394, "es_BO"}, {17418, "es_SV"}, {18442, "es_HN"}, {19466, "es_NI"}, {20490, "es_PR"}, {21514, "es_US"},
};

// Ids are unique in the table but tags are not: 1034 and 3082 both carry es_ES, so the search has
// to go by id.
const TLocaleEntry* FindLocale(int id)
{
    for (const TLocaleEntry& e : kLocales)
        if (e.id == id)
            return &e;
    return nullptr;
}

QLocale QtLocale(const TLocaleEntry& e) { return QLocale(QString::fromLatin1(e.tag)); }

std::string SpellUtf8(const QString& s) { return s.toUtf8().toStdString(); }

// The language's own name without a country ("español", where the locale
// of Mexico calls itself "español de México"): the name that most locales
// of the language and script give themselves.
QString PlainLanguageName(const QLocale& locale)
{
    // Counts how often each name occurs among the locales of the language. The map is sorted and
    // only a greater count replaces the best, so a tie goes to the first name in order.
    std::map<QString, int> counts;
    for (const QLocale& other : QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory))
        ++counts[other.nativeLanguageName()];
    // The locale's own name stands when the search yields nothing.
    QString best = locale.nativeLanguageName();
    int most = 0;
    for (const auto& [name, count] : counts)
        if (count > most && !name.isEmpty()) {
            best = name;
            most = count;
        }
    return best;
}

// The language with its country, both in the language itself: "español
// (México)", so that the dictionaries of one language tell apart.
std::string LanguageWithCountry(const TLocaleEntry& e)
{
    const QLocale l = QtLocale(e);
    QString name = PlainLanguageName(l) + QStringLiteral(" (") + l.nativeTerritoryName();
    // Keeps the two es_ES entries apart: 1034 ends in (España, alfabetización tradicional) and
    // 3082 in (España).
    if (e.note)
        name += QStringLiteral(", ") + QString::fromUtf8(e.note);
    return SpellUtf8(name + QStringLiteral(")"));
}

// --- dictionary folders -----------------------------------------------------------------------

std::string& UserSpellFolder()
{
    static std::string folder;
    return folder;
}

// A function-local static, so the list is ready whenever it is first used;
// SetSystemDictionaryFolders replaces it as a whole.
std::vector<std::string>& SystemFolders()
{
    static std::vector<std::string> folders = {"/usr/share/hunspell", "/usr/share/myspell/dicts",
                                               "/usr/share/myspell"};
    return folders;
}

bool SpellFileExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

std::string SpellJoined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The affix and word files of a dictionary name in the folders, the
// user's folder first.
bool FindDictionaryFiles(const std::string& tag, std::string& aff, std::string& dic)
{
    std::vector<std::string> folders;
    if (!UserSpellFolder().empty())
        folders.push_back(UserSpellFolder());
    folders.insert(folders.end(), SystemFolders().begin(), SystemFolders().end());
    // Dictionaries may also be named with a dash, es-MX for es_MX. The folder loop is the outer
    // one, so a dashed name in an earlier folder wins over an underscored one in a later folder.
    std::string dashed = tag;
    std::replace(dashed.begin(), dashed.end(), '_', '-');
    for (const std::string& folder : folders)
        for (const std::string& name : {tag, dashed}) {
            const std::string a = SpellJoined(folder, name + ".aff");
            const std::string d = SpellJoined(folder, name + ".dic");
            // Hunspell needs both files, so a folder with just one of them is passed over. The
            // output strings stay untouched unless a pair is found.
            if (SpellFileExists(a) && SpellFileExists(d)) {
                aff = a;
                dic = d;
                return true;
            }
        }
    return false;
}

// The code page of a dictionary's encoding: 0 for UTF-8, -1 when this
// system cannot convert it. ISO 8859-1 is 28591, handled byte by byte.
int DictionaryCodePage(std::string encoding)
{
    encoding = tome::text::asciiUpper(std::move(encoding));
    if (encoding == "UTF-8" || encoding == "UTF8")
        return 0;
    if (encoding == "ISO8859-1" || encoding == "ISO-8859-1")
        return 28591;
    for (const char* prefix : {"MICROSOFT-CP", "CP"})
        if (encoding.rfind(prefix, 0) == 0) {
            // The number follows the prefix, as in microsoft-cp1251, which gives 1251. atoi
            // returns 0 when there are no digits, and 0 already means UTF-8, hence the test for a
            // positive number.
            const int cp = std::atoi(encoding.c_str() + std::string(prefix).size());
            if (cp > 0 && platform::CodePageSupported(cp))
                return cp;
        }
    return -1;
}

// The path depends on the settings file and not on the language, so dictionaries of different
// languages share one list of user words.
std::string UserDictionaryFile()
{
    const QString settings = QString::fromStdString(SettingsStore::defaultFileName());
    return SpellUtf8(QFileInfo(settings).absolutePath() + QStringLiteral("/CUSTOM.DIC"));
}

bool IsRomanNumeral(const std::string& word)
{
    if (word.empty())
        return false;
    const std::string up = tome::text::asciiUpper(word);
    if (up.find_first_not_of("IVXLCDM") != std::string::npos)
        return false;
    // Thousands, hundreds, tens and units, each in its well-formed shape.
    static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    size_t at = 0;
    // At most three thousands are taken: in MMMM the fourth M fits no table, and the final test
    // fails.
    while (at < up.size() && up[at] == 'M' && at < 3)
        ++at;
    auto take = [&](const char* const* table) {
        size_t best = 0;
        for (int i = 1; i < 10; ++i) {
            const size_t n = std::char_traits<char>::length(table[i]);
            if (n > best && up.compare(at, n, table[i]) == 0)
                best = n;
        }
        at += best;
    };
    take(kHundreds);
    take(kTens);
    take(kUnits);
    return at == up.size();
}

bool IsSentenceEnd(unsigned char c) { return c == '.' || c == '!' || c == '?'; }
bool IsPunctuation(unsigned char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }
bool IsOpening(unsigned char c) { return c == '(' || c == '[' || c == 0xBF || c == 0xA1; } // ( [ ¿ ¡

} // namespace

// --- locales -----------------------------------------------------------------------

bool LocaleKnown(int locale) { return FindLocale(locale) != nullptr; }

// An unknown id is shown as its number, so the result is not empty.
std::string LocaleLanguageName(int locale)
{
    const TLocaleEntry* e = FindLocale(locale);
    if (!e)
        return std::to_string(locale);
    return LanguageWithCountry(*e);
}

int LocaleAnsiCodePage(int locale)
{
    const TLocaleEntry* e = FindLocale(locale);
    if (!e)
        return 1252;
    const std::string lang = std::string(e->tag).substr(0, 2);
    static const std::map<std::string, int> kPages = {
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"hr", 1250}, {"sk", 1250}, {"sl", 1250},
        {"bg", 1251}, {"ru", 1251}, {"uk", 1251}, {"el", 1253}, {"tr", 1254}, {"he", 1255}, {"ar", 1256},
        {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"th", 874},  {"ja", 932},  {"ko", 949},
    };
    // Chinese is the one language here whose page depends on the country: 2052 (zh_CN) has 936 and
    // 1028 (zh_TW) has 950.
    if (lang == "zh")
        return locale == 2052 ? 936 : 950;
    const auto it = kPages.find(lang);
    return it == kPages.end() ? 1252 : it->second;
}

int LocaleCharset(int locale)
{
    // The script sets of the Windows pages 1250 to 1258; any other page, 0.
    const int codePage = LocaleAnsiCodePage(locale);
    return codePage >= 1250 && codePage <= 1258 ? platform::CharSetOfCodePage(codePage) : 0;
}

// --- finding dictionaries -------------------------------------------------------------------

void SetSpellFolder(const std::string& folder) { UserSpellFolder() = folder; }
const std::string& SpellFolder() { return UserSpellFolder(); }
void SetSystemDictionaryFolders(std::vector<std::string> folders) { SystemFolders() = std::move(folders); }

bool FindSpellEngine(int locale, std::string& enginePath, std::string& dictionaryPath)
{
    if (const TLocaleEntry* e = FindLocale(locale); e && FindDictionaryFiles(e->tag, enginePath, dictionaryPath))
        return true;
    // The primary language's id, tried when the locale has no dictionary of its own. For 2058
    // (es_MX), 2058 & 1023 is 10 and 10 + 1024 is 1034, so the es_ES files serve.
    const int primary = (locale & 1023) + 1024;
    if (primary != locale)
        if (const TLocaleEntry* e = FindLocale(primary); e && FindDictionaryFiles(e->tag, enginePath, dictionaryPath))
            return true;
    return false;
}

// nameKind picks the name: 1 gives the English names of language and country, 2 the locale's own
// name for its language, 3 the dictionary tag, and other values the form LanguageWithCountry
// builds. The list is emptied first, follows the order of the table, and its size is returned.
int ListSpellingLanguages(std::vector<std::pair<int, std::string>>& list, int nameKind)
{
    list.clear();
    for (const TLocaleEntry& e : kLocales) {
        // A language is listed by a dictionary of its own: one that would
        // only borrow its primary language's is that language's entry.
        std::string aff, dic;
        if (!FindDictionaryFiles(e.tag, aff, dic))
            continue;
        const QLocale l = QtLocale(e);
        std::string name;
        switch (nameKind) {
        case 1:
            name = SpellUtf8(QLocale::languageToString(l.language()) + QStringLiteral(" (") +
                        QLocale::territoryToString(l.territory()) + QStringLiteral(")"));
            break;
        case 2: name = SpellUtf8(l.nativeLanguageName()); break;
        case 3: name = e.tag; break;
        default: name = LanguageWithCountry(e); break;
        }
        list.emplace_back(e.id, name);
    }
    return static_cast<int>(list.size());
}

// --- the checker --------------------------------------------------------------------------------

TKoHunspellChecker::TKoHunspellChecker() = default;

TKoHunspellChecker::~TKoHunspellChecker()
{
    // Close runs the owner's OnClose, which may throw, and an exception leaving a destructor would
    // end the program.
    try {
        Close();
    } catch (...) {
        // Never from a destructor.
    }
    // The dialog was made with a pointer to this checker, so it goes while the checker's members
    // still exist.
    m_dialog.reset();
}

void TKoHunspellChecker::SetDialogModes(bool modal, bool multiPage)
{
    ModalDialog = modal;
    ShowSkipPage = multiPage;
}

// The dialog is made on first use and kept for later checks. If the factory gives none, or one
// that is no TKoSpellDialogRunner, the cast yields null and nothing starts.
void TKoHunspellChecker::CheckWithDialog()
{
    m_stopRequested = false;
    if (!m_dialog)
        m_dialog = DialogFactories::Create("TKoSpellerDialog", DialogOwner, this);
    if (auto* runner = dynamic_cast<TKoSpellDialogRunner*>(m_dialog.get()))
        runner->StartCheck();
}

// Does nothing while a dictionary is open, because the loaded engine belongs to the old language;
// Close has to come first. The book's code page follows the locale, which also decides how words
// are converted.
void TKoHunspellChecker::SetLanguage(int locale)
{
    if (IsOpen() || !LocaleKnown(locale))
        return;
    m_language = locale;
    m_codePage = LocaleAnsiCodePage(locale);
    // The kept dialog names the language it checks.
    if (m_dialog)
        m_dialog->setWindowTitle(QString::fromUtf8(DialogCaption().c_str()));
}

// A change closes the open dictionary and does not open another; that is left to the caller.
void TKoHunspellChecker::SetUseMS(bool on)
{
    if (on == m_useMS)
        return;
    Close();
    m_useMS = on;
}

std::string TKoHunspellChecker::DialogCaption() const
{
    // The literal is split after the second escape because a hex escape takes in every hex digit
    // that follows, and the letter a would be read as part of it.
    std::string out = "Control de Ortograf\xC3\xAD" "a %s";
    out.replace(out.find("%s"), 2, LocaleLanguageName(m_language));
    return out;
}

// Takes the mutex, which is not recursive, so code that already holds it must test m_engine itself
// instead of calling this.
bool TKoHunspellChecker::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_engine != nullptr;
}

// Returns quietly when no dictionary files are found, so a caller has to ask IsOpen; with unusable
// files it shows the message and throws ESpellError. The engine is built in a local and moved in
// only after the checks, so a failure leaves the checker closed.
void TKoHunspellChecker::Open()
{
    if (IsOpen())
        return;
    std::string aff, dic;
    if (!FindSpellEngine(m_language, aff, dic))
        return;
    const std::string failure = "Error en Carga de Spell DLL " + dic;
    // A word list starts with its number of words.
    std::string count;
    {
        std::ifstream in(dic);
        std::getline(in, count);
    }
    auto engine = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    const int dictionaryPage = DictionaryCodePage(engine->get_dict_encoding());
    if (dictionaryPage < 0 || count.empty() || !std::isdigit(static_cast<unsigned char>(count[0]))) {
        BookServices::Messages().ShowError(failure);
        throw ESpellError(failure);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_engine = std::move(engine);
        m_dictionaryCodePage = dictionaryPage;
        m_enginePath = aff;
        m_dictionaryPath = dic;
        // Ignored words and remembered changes last only as long as one open dictionary.
        m_ignored.clear();
        m_changeOnce.clear();
        m_changeAlways.clear();
    }
    // Called with the mutex free, so that the handler can use IsOpen or CheckWord without a
    // deadlock.
    if (OnOpen)
        OnOpen();

    // The user's own words: one a line, in UTF-8; the file is made when
    // missing, and a file that cannot be used leaves the path empty.
    m_userPath = UserDictionaryFile();
    {
        // Append mode creates a missing file and leaves the contents of an existing one alone.
        std::ofstream touch(m_userPath, std::ios::app);
        if (!touch)
            m_userPath.clear();
    }
    if (!m_userPath.empty()) {
        std::ifstream in(m_userPath);
        std::string line;
        std::lock_guard<std::mutex> lock(m_mutex);
        while (std::getline(in, line)) {
            // getline strips the LF only, so a file with CR LF line ends would otherwise add words
            // ending in CR.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                m_engine->add(m_dictionaryCodePage == 0 ? line : platform::Utf8ToCodePage(line, 1252));
        }
    }
}

// Returns early when nothing is open, so OnClose runs once for each dictionary closed. It runs
// after the lock is released, since a handler that asked IsOpen would otherwise block.
void TKoHunspellChecker::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return;
        m_engine.reset();
        m_ignored.clear();
        m_changeOnce.clear();
        m_changeAlways.clear();
    }
    m_userPath.clear();
    if (OnClose)
        OnClose();
}

void TKoHunspellChecker::SetActive(bool open)
{
    if (open)
        Open();
    else
        Close();
}

// --- words ---------------------------------------------------------------------------------------

bool TKoHunspellChecker::Letter(unsigned char byte) const
{
    if (byte < 0x80)
        return std::isalpha(byte) != 0;
    // In a multi-byte page a byte from 0x80 up may be just part of a character, so it counts as a
    // letter and the word is not cut there. An unsupported page is treated alike.
    if (!platform::CodePageSupported(m_codePage) || platform::IsMultiByteCodePage(m_codePage))
        return true;
    return QChar::isLetter(platform::CodePageByteToUnicode(byte, m_codePage));
}

bool TKoHunspellChecker::Upper(unsigned char byte) const
{
    if (byte < 0x80)
        return std::isupper(byte) != 0;
    // Such a byte is a letter without being upper case, so a word that holds one does not pass as
    // all capitals in IgnoredByOptions.
    if (!platform::CodePageSupported(m_codePage) || platform::IsMultiByteCodePage(m_codePage))
        return false;
    return QChar::isUpper(platform::CodePageByteToUnicode(byte, m_codePage));
}

bool TKoHunspellChecker::Lower(unsigned char byte) const
{
    if (byte < 0x80)
        return std::islower(byte) != 0;
    if (!platform::CodePageSupported(m_codePage) || platform::IsMultiByteCodePage(m_codePage))
        return false;
    return QChar::isLower(platform::CodePageByteToUnicode(byte, m_codePage));
}

bool TKoHunspellChecker::WordChar(const std::string& text, int i) const
{
    const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if (Letter(c) || std::isdigit(c))
        return true;
    // An apostrophe between two letters belongs to the word.
    const bool apostrophe = c == '\'' || (c == 0x92 && m_codePage == 1252);
    // The neighbours are tested with Letter, so digits do not count: d'or is one word, while the
    // marks around 'or' and the one in 5'a stay outside. 0x92 is the curly apostrophe of page
    // 1252.
    return apostrophe && i > 0 && i + 1 < static_cast<int>(text.size()) &&
           Letter(static_cast<unsigned char>(text[static_cast<size_t>(i - 1)])) &&
           Letter(static_cast<unsigned char>(text[static_cast<size_t>(i + 1)]));
}

// Goes from the book's page to UTF-8 and from there to the dictionary's encoding, so the two pages
// need not know each other.
std::string TKoHunspellChecker::ToDictionary(const std::string& bytes) const
{
    const std::string utf8 = platform::CodePageSupported(m_codePage)
                                 ? (platform::IsMultiByteCodePage(m_codePage)
                                        ? platform::MultiByteToUtf8(bytes, m_codePage)
                                        : platform::CodePageToUtf8(bytes, m_codePage))
                                 : bytes;
    if (m_dictionaryCodePage == 0)
        return utf8;
    if (m_dictionaryCodePage == 28591) {
        std::string out;
        // ñ (U+00F1) becomes the byte 0xF1, while the euro sign (U+20AC) lies above 0xFF and turns
        // into a question mark.
        for (QChar c : QString::fromUtf8(utf8))
            out += c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?';
        return out;
    }
    return platform::Utf8ToCodePage(utf8, m_dictionaryCodePage);
}

// Takes the way of ToDictionary backwards, for suggestions. On false, bytes is left as it was and
// the caller drops the word.
bool TKoHunspellChecker::FromDictionary(const std::string& text, std::string& bytes) const
{
    std::string utf8;
    if (m_dictionaryCodePage == 0)
        utf8 = text;
    else if (m_dictionaryCodePage == 28591)
        utf8 = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
    else
        utf8 = platform::CodePageToUtf8(text, m_dictionaryCodePage);
    if (!platform::CodePageSupported(m_codePage) || platform::IsMultiByteCodePage(m_codePage)) {
        bytes = utf8;
        return true;
    }
    // A word the book's code page cannot show is no use to it.
    for (char32_t c : QString::fromUtf8(utf8).toUcs4())
        if (platform::UnicodeToCodePageByte(c, m_codePage) < 0)
            return false;
    bytes = platform::Utf8ToCodePage(utf8, m_codePage);
    return true;
}

// True means that the word passes without a lookup. A letter that is not upper case counts as
// lower, so ABC and A1 are all capitals and aBC is not. A word without letters passes whatever the
// options.
bool TKoHunspellChecker::IgnoredByOptions(const std::string& word) const
{
    bool letters = false, lower = false, digits = false;
    for (unsigned char c : word) {
        digits = digits || std::isdigit(c);
        if (Letter(c)) {
            letters = true;
            lower = lower || !Upper(c);
        }
    }
    if ((m_options & spoIgnoreAllCaps) && letters && !lower)
        return true;
    if ((m_options & spoIgnoreMixedDigits) && digits)
        return true;
    if (!letters)
        return true; // numbers alone
    if ((m_options & spoIgnoreRomanNumerals) && IsRomanNumeral(word))
        return true;
    return false;
}

bool TKoHunspellChecker::SpellBytes(const std::string& word) const
{
    // Converted before the lock is taken, so the mutex is held for the lookup alone.
    const std::string converted = ToDictionary(word);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_engine)
        return true;
    // Ignored words are kept in the book's bytes, so the unconverted word is searched, and
    // capitals count: ignoring Foo leaves foo to the dictionary.
    if (m_ignored.count(word))
        return true;
    return m_engine->spell(converted);
}

// With no dictionary open a word counts as right. IsOpen has released the mutex by the time
// SpellBytes takes it again, which is why SpellBytes tests the engine once more.
bool TKoHunspellChecker::CheckWord(const std::string& word) const
{
    if (!IsOpen() || IgnoredByOptions(word))
        return true;
    return SpellBytes(word);
}

void TKoHunspellChecker::GetSuggestions(const std::string& word, std::vector<std::string>& list) const
{
    list.clear();
    std::vector<std::string> found;
    {
        const std::string converted = ToDictionary(word);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_engine)
            return;
        found = m_engine->suggest(converted);
    }
    // Keeps the engine's order, and drops repeats and words that the book's code page cannot hold.
    for (const std::string& s : found) {
        std::string bytes;
        if (FromDictionary(s, bytes) && std::find(list.begin(), list.end(), bytes) == list.end())
            list.push_back(bytes);
    }
}

void TKoHunspellChecker::IgnoreAlways(const std::string& word)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_engine && !word.empty())
        m_ignored.insert(word);
}

// The engine takes the word at once, even when there is no user file to write to; the line added
// to the file brings it back at later openings.
void TKoHunspellChecker::AddToUserDictionary(const std::string& word)
{
    if (word.empty() || !IsOpen())
        return;
    const std::string converted = ToDictionary(word);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_engine->add(converted);
    }
    if (m_userPath.empty())
        return;
    std::string utf8 = platform::CodePageSupported(m_codePage) && !platform::IsMultiByteCodePage(m_codePage)
                           ? platform::CodePageToUtf8(word, m_codePage)
                           : word;
    std::ofstream out(m_userPath, std::ios::app);
    out << utf8 << '\n';
}

std::string TKoHunspellChecker::Recased(const std::string& word, bool firstOnly) const
{
    // Through Unicode: the code page's own capitals.
    if (!platform::CodePageSupported(m_codePage) || platform::IsMultiByteCodePage(m_codePage))
        return word;
    // The whole word is lowered before its first letter is raised, so mADRID gives Madrid with
    // firstOnly and madrid without it.
    QString w = QString::fromStdString(platform::CodePageToUtf8(word, m_codePage));
    w = w.toLower();
    if (firstOnly && !w.isEmpty())
        w[0] = w[0].toUpper();
    return platform::Utf8ToCodePage(w.toUtf8().toStdString(), m_codePage);
}

// --- the step-by-step check --------------------------------------------------------------------

void TKoHunspellChecker::StartBuffer(const std::string& text)
{
    m_text = text;
    m_position = 0;
    m_sentenceStart = false;
    m_flagStart = 0;
    m_flagLength = 0;
    m_bufferSuggestions.clear();
    // No word starts at -1, so CheckWordAt takes none for a replacement until one is made.
    m_replacedAt = -1;
}

std::string TKoHunspellChecker::FlaggedText() const
{
    return m_text.substr(static_cast<size_t>(m_flagStart), static_cast<size_t>(m_flagLength));
}

// Looks back over blanks to the character before them. An end mark or a line break there makes a
// sentence start; when only blanks precede, m_sentenceStart decides.
bool TKoHunspellChecker::SentenceStartAt(int start) const
{
    int i = start - 1;
    while (i >= 0 && Blank(static_cast<unsigned char>(m_text[static_cast<size_t>(i)])))
        --i;
    if (i < 0)
        return m_sentenceStart;
    const auto c = static_cast<unsigned char>(m_text[static_cast<size_t>(i)]);
    return IsSentenceEnd(c) || c == '\r' || c == '\n';
}

TKoHunspellChecker::TWord TKoHunspellChecker::PreviousWord(int start) const
{
    // Only blanks may stand between the two words.
    int i = start - 1;
    while (i >= 0 && Blank(static_cast<unsigned char>(m_text[static_cast<size_t>(i)])))
        --i;
    // If i has not moved, no blank separates the two, and there is no previous word. The empty
    // result has length 0, which the caller's comparison of lengths rejects.
    if (i == start - 1 || i < 0 || !WordChar(m_text, i))
        return {};
    const int end = i + 1;
    while (i >= 0 && WordChar(m_text, i))
        --i;
    return {i + 1, end - i - 1};
}

// Records the finding and hands its status back, so that a caller can do both in one return. The
// position does not move here.
int TKoHunspellChecker::Flag(int start, int length, int status, std::vector<std::string> suggestions)
{
    m_flagStart = start;
    m_flagLength = length;
    m_bufferSuggestions = std::move(suggestions);
    return status;
}

// The first test that hits decides, so their order matters. The word has at least one character,
// since CheckBuffer found a word character at its start; reading word[0] relies on that.
int TKoHunspellChecker::CheckWordAt(const TWord& w, bool atSentenceStart)
{
    const std::string word = m_text.substr(static_cast<size_t>(w.start), static_cast<size_t>(w.length));
    const auto first = static_cast<unsigned char>(word[0]);

    // A replacement just put here is not searched among the changes. If it were itself a key, as
    // after changing casa to casa, it would be flagged again at the same place.
    if (w.start != m_replacedAt) {
        if (auto it = m_changeAlways.find(word); it != m_changeAlways.end())
            return Flag(w.start, w.length, ssReturningChangeAlways, {it->second});
        if (auto it = m_changeOnce.find(word); it != m_changeOnce.end())
            return Flag(w.start, w.length, ssReturningChangeOnce, {it->second});
    }
    // Comes before CheckWord, which would let 3rd pass without a lookup when spoIgnoreMixedDigits
    // is set.
    if ((m_options & spoFindInitialNumerals) && std::isdigit(first) &&
        std::any_of(word.begin(), word.end(), [this](char c) { return Letter(static_cast<unsigned char>(c)); }))
        return Flag(w.start, w.length, ssInitialNumeral);
    if (!CheckWord(word)) {
        // Right in other capitals: a capitalisation error.
        for (bool firstOnly : {true, false}) {
            // The form is tried with SpellBytes and not CheckWord, because the options could
            // accept it unseen: for x it is X, which spoIgnoreAllCaps lets pass, and an unknown
            // word would be reported as a capitals error.
            const std::string other = Recased(word, firstOnly);
            if (other != word && SpellBytes(other))
                return Flag(w.start, w.length, ssErrorCapitalization, {other});
        }
        // No suggestions are attached here; GetSuggestions finds them for a word on request.
        return Flag(w.start, w.length, ssUnknownWord);
    }
    if (m_options & spoFindRepeatWord) {
        // Both words are lowered for the comparison, so The the is a repeat too.
        const TWord before = PreviousWord(w.start);
        if (before.length == w.length &&
            Recased(m_text.substr(static_cast<size_t>(before.start), static_cast<size_t>(before.length)), false) ==
                Recased(word, false))
            return Flag(w.start, w.length, ssRepeatWord);
    }
    if ((m_options & spoFindUncappedSentences) && atSentenceStart && Lower(first))
        return Flag(w.start, w.length, ssNoSentenceStartCap, {Recased(word, true)});
    return ssNoErrors;
}

// Goes on from m_position to the first finding or the end of the text. A finding leaves the
// position where it was, so calling again without one of the methods that move it scans the same
// stretch once more.
int TKoHunspellChecker::CheckBuffer()
{
    const int size = static_cast<int>(m_text.size());
    int i = std::clamp(m_position, 0, size);
    int status = ssNoErrors;
    m_flagStart = i;
    m_flagLength = 0;
    m_bufferSuggestions.clear();
    while (i < size && status == ssNoErrors) {
        const auto c = static_cast<unsigned char>(m_text[static_cast<size_t>(i)]);
        if (!WordChar(m_text, i)) {
            if (Blank(c)) {
                int end = i;
                while (end < size && Blank(static_cast<unsigned char>(m_text[static_cast<size_t>(end)])))
                    ++end;
                // Blanks at either edge of the buffer are not judged, as what lies beyond them is
                // not known here.
                const bool betweenText = i > 0 && end < size;
                const auto next = end < size ? static_cast<unsigned char>(m_text[static_cast<size_t>(end)]) : 0;
                const auto prev = i > 0 ? static_cast<unsigned char>(m_text[static_cast<size_t>(i - 1)]) : 0;
                // Before a mark or after an opening sign the whole run is surplus; between words
                // its first blank is kept. With three blanks between a and b, i is 1 and end is 4,
                // so the flag starts at 2 and covers 2 bytes.
                if ((m_options & spoFindSpacesBeforePunc) && betweenText && IsPunctuation(next))
                    status = Flag(i, end - i, ssExtraSpaces, {std::string()});
                else if ((m_options & spoFindSpacesAfterPunc) && betweenText && IsOpening(prev))
                    status = Flag(i, end - i, ssExtraSpaces, {std::string()});
                else if ((m_options & spoFindExtraSpaces) && betweenText && end - i > 1)
                    status = Flag(i + 1, end - i - 1, ssExtraSpaces, {std::string()});
                // On a finding i stays where it is and the loop ends through status.
                i = status == ssNoErrors ? end : i;
                continue;
            }
            // A letter is required on both sides, so the comma in 3,5 passes.
            if ((m_options & spoFindMissingSpaces) && IsPunctuation(c) && i > 0 && i + 1 < size &&
                Letter(static_cast<unsigned char>(m_text[static_cast<size_t>(i - 1)])) &&
                Letter(static_cast<unsigned char>(m_text[static_cast<size_t>(i + 1)]))) {
                // "hola,mundo": the mark and the word after it.
                int end = i + 1;
                while (end < size && WordChar(m_text, end))
                    ++end;
                // In hola,mundo i is 4 and end is 10: the flag covers the 6 bytes of the comma and
                // mundo, and the suggestion is the same with a space after the comma.
                status = Flag(i, end - i, ssMissingSpace,
                              {m_text.substr(static_cast<size_t>(i), 1) + " " +
                               m_text.substr(static_cast<size_t>(i + 1), static_cast<size_t>(end - i - 1))});
                continue;
            }
            ++i;
            continue;
        }
        TWord w{i, 0};
        while (i < size && WordChar(m_text, i))
            ++i;
        w.length = i - w.start;
        status = CheckWordAt(w, SentenceStartAt(w.start));
    }
    m_sentenceStart = false;
    // The empty stretch at the end leaves nothing to act on, and with the position at size a
    // further call returns at once.
    if (status == ssNoErrors) {
        m_flagStart = size;
        m_flagLength = 0;
        m_position = size;
    }
    return status;
}

// Changes the buffer first and then reports the offset, the old length and the new text, so that a
// listener with its own copy can make the same change. The flag covers the replacement afterwards.
// kind is 1 from ChangeAlways and 0 from the other callers.
void TKoHunspellChecker::ReplaceFlagged(const std::string& replacement, int kind)
{
    const int at = m_flagStart;
    const int length = m_flagLength;
    m_text.replace(static_cast<size_t>(at), static_cast<size_t>(length), replacement);
    m_flagLength = static_cast<int>(replacement.size());
    if (OnChangeText)
        OnChangeText(at, length, replacement, kind);
    if (m_host)
        m_host->ChangeText(at, length, replacement, kind);
}

void TKoHunspellChecker::ChangeOnce(const std::string& replacement)
{
    // Read before ReplaceFlagged, after which the flag covers the new text and the old word is
    // gone.
    const std::string old = FlaggedText();
    if (!old.empty())
        m_changeOnce[old] = replacement;
    ReplaceFlagged(replacement, 0);
    m_replacedAt = m_flagStart;
    // Back to the start of the replacement, so that the next CheckBuffer examines it like other
    // words.
    m_position = m_flagStart;
}

void TKoHunspellChecker::ChangeAlways(const std::string& replacement)
{
    const std::string old = FlaggedText();
    if (!old.empty())
        m_changeAlways[old] = replacement;
    ReplaceFlagged(replacement, 1);
    m_replacedAt = m_flagStart;
    // Goes past the replacement, which is therefore not examined, unlike after ChangeOnce or
    // Replace.
    m_position = m_flagStart + m_flagLength;
}

// Works like ChangeOnce but does not remember the pair of words.
void TKoHunspellChecker::Replace(const std::string& replacement)
{
    ReplaceFlagged(replacement, 0);
    m_replacedAt = m_flagStart;
    m_position = m_flagStart;
}

void TKoHunspellChecker::DeleteFlagged()
{
    // The blank before the stretch goes with it, when there is one.
    int at = m_flagStart;
    int length = m_flagLength;
    // For the repeat in "the the cat", at goes from 4 to 3 and length from 3 to 4, which leaves
    // "the cat" with a single blank.
    if (at > 0 && Blank(static_cast<unsigned char>(m_text[static_cast<size_t>(at - 1)]))) {
        --at;
        ++length;
    }
    m_text.erase(static_cast<size_t>(at), static_cast<size_t>(length));
    if (OnChangeText)
        OnChangeText(at, length, std::string(), 0);
    if (m_host)
        m_host->ChangeText(at, length, std::string(), 0);
    // The flag becomes an empty stretch at the cut, and the check goes on with what has moved up
    // to it.
    m_flagStart = at;
    m_flagLength = 0;
    m_position = at;
}

void TKoHunspellChecker::AddFlagged()
{
    AddToUserDictionary(FlaggedText());
    // The word is examined again and now stands in the dictionary, but another test, such as the
    // one for repeated words, can still flag it.
    m_position = m_flagStart;
}

// The text stays as it is, and nothing is remembered, so the same word is flagged again further
// on.
void TKoHunspellChecker::SkipFlagged() { m_position = m_flagStart + m_flagLength; }

void TKoHunspellChecker::IgnoreAllFlagged()
{
    IgnoreAlways(FlaggedText());
    // Goes past this occurrence; later ones with the same capitals pass in SpellBytes.
    m_position = m_flagStart + m_flagLength;
}
