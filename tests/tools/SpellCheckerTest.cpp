// The speller: locale tables, where dictionaries are found, and the Spanish
// dictionary of the system checking words in book bytes (code page 1252),
// the step-by-step check with its rules and actions, the user's word file,
// and the words flagged in a Spanish text against the hunspell program's
// own list. Without the es_ES dictionary (or the program) the tests that
// need it skip.
#include "TestEnv.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "tools/uKoSpellChecker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace spellCheckerTest {

namespace {

// Asks the engine's own lookup and not for a fixed path, so the answer follows the dictionary
// folders set at that moment. The two paths are not needed.
bool SpanishInstalled()
{
    std::string aff, dic;
    return FindSpellEngine(1034, aff, dic);
}

// Text in the book's bytes from UTF-8 source text.
std::string B(const char* utf8) { return platform::Utf8ToCodePage(utf8, 1252); }

// The smallest dictionary hunspell reads: an affix file that states the encoding, and a word file
// whose first line is the number of words.
void WriteDictionary(const QString& folder, const char* name, const std::vector<std::string>& words)
{
    QDir().mkpath(folder);
    tometest::writeFile(folder + "/" + name + ".aff", "SET UTF-8\n");
    std::string dic = std::to_string(words.size()) + "\n";
    for (const std::string& w : words)
        dic += w + "\n";
    tometest::writeFile(folder + "/" + name + ".dic", QByteArray::fromStdString(dic));
}

// A private settings folder for each test: the user's word file lives there.
class SpellEnv : public ::testing::Test {
protected:
    SpellEnv()
    {
        dir = tometest::newScratchSubdir("spell");
        env.set("TOME_CONFIG_DIR", dir + "/config");
        QDir().mkpath(dir + "/config");
        // Comes after the variable is set, so that settings held from an earlier test are dropped
        // and the new folder is used.
        SettingsStore::reset();
    }
    ~SpellEnv() override
    {
        // The dictionary folders belong to the process, not to a checker. Left changed, they would
        // hide the system's Spanish dictionary from later tests, which would then skip.
        SetSpellFolder("");
        SetSystemDictionaryFolders({"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"});
        SettingsStore::reset();
    }
    QString dir;
    tometest::ScopedEnv env;
};

} // namespace

TEST(SpellLocales, CodePagesCharsetsAndNames)
{
    // The last row is a locale that does not exist: it falls back to code page 1252 and charset 0.
    struct Case {
        int locale;
        int codePage;
        int charset;
    } cases[] = {{1034, 1252, 0}, {3082, 1252, 0}, {1045, 1250, 238}, {1049, 1251, 204}, {1032, 1253, 161},
                 {1055, 1254, 162}, {1037, 1255, 177}, {1025, 1256, 178}, {1063, 1257, 186}, {99999, 1252, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleAnsiCodePage(c.locale), c.codePage) << c.locale;
        EXPECT_EQ(LocaleCharset(c.locale), c.charset) << c.locale;
    }
    // The literal is split because a hex escape takes in all hex digits that follow, and the "a"
    // would be read as part of it.
    EXPECT_EQ(LocaleLanguageName(3082), "espa\xC3\xB1ol (Espa\xC3\xB1" "a)");
    EXPECT_EQ(LocaleLanguageName(2058), "espa\xC3\xB1ol (M\xC3\xA9xico)");
    EXPECT_EQ(LocaleLanguageName(1034), "espa\xC3\xB1ol (Espa\xC3\xB1" "a, alfabetizaci\xC3\xB3n tradicional)");
    EXPECT_EQ(LocaleLanguageName(2057), "English (United Kingdom)");
    EXPECT_EQ(LocaleLanguageName(99999), "99999");
}

TEST_F(SpellEnv, DictionariesAreFoundInTheUsersFolderFirstThenByPrimaryLanguage)
{
    const QString system = dir + "/system";
    const QString mine = dir + "/mine";
    WriteDictionary(system, "es_ES", {"hola"});
    WriteDictionary(system, "en_US", {"hello"});
    WriteDictionary(mine, "es_ES", {"hola"});
    // Replaces the usual folders, so the result does not depend on what the machine has installed.
    SetSystemDictionaryFolders({system.toStdString()});
    std::string aff, dic;

    ASSERT_TRUE(FindSpellEngine(1034, aff, dic));
    EXPECT_EQ(dic, (system + "/es_ES.dic").toStdString());
    // Argentine Spanish has no dictionary here: its primary language's.
    ASSERT_TRUE(FindSpellEngine(11274, aff, dic));
    EXPECT_EQ(aff, (system + "/es_ES.aff").toStdString());
    // French has no dictionary here in any variant, and the search does not fall back to another
    // language.
    EXPECT_FALSE(FindSpellEngine(1036, aff, dic));

    SetSpellFolder(mine.toStdString());
    // Both folders hold es_ES now, and the user's wins.
    ASSERT_TRUE(FindSpellEngine(3082, aff, dic));
    EXPECT_EQ(dic, (mine + "/es_ES.dic").toStdString());

    std::vector<std::pair<int, std::string>> list;
    const int count = ListSpellingLanguages(list, 3);
    EXPECT_EQ(count, static_cast<int>(list.size()));
    std::set<int> ids;
    for (const auto& [id, name] : list)
        ids.insert(id);
    // English comes from the system folder and is still listed beside the user's folder. The one
    // es_ES dictionary stands for two locales, 1034 and 3082.
    EXPECT_TRUE(ids.count(1033) && ids.count(1034) && ids.count(3082));
    // Listed only by a dictionary of its own: Argentine Spanish would be
    // the dictionary of Spain under another name.
    EXPECT_FALSE(ids.count(11274));
    EXPECT_FALSE(ids.count(1036));

    // Each dictionary's language named with its country, no name twice.
    WriteDictionary(system, "es_MX", {"hola"});
    WriteDictionary(system, "es_AR", {"hola"});
    // The same vector is passed again. Entries kept from the first call would show up below as
    // names that occur twice.
    ListSpellingLanguages(list, 0);
    std::map<int, std::string> names(list.begin(), list.end());
    EXPECT_EQ(names[2058], "espa\xC3\xB1ol (M\xC3\xA9xico)");
    EXPECT_EQ(names[11274], "espa\xC3\xB1ol (Argentina)");
    EXPECT_EQ(names[3082], "espa\xC3\xB1ol (Espa\xC3\xB1" "a)");
    EXPECT_EQ(names[1033], "English (United States)");
    std::set<std::string> distinct;
    for (const auto& [id, name] : list)
        EXPECT_TRUE(distinct.insert(name).second) << name << " twice";
}

TEST_F(SpellEnv, TheUsersDictionaryFolderGivesOnlyAffixAndWordFiles)
{
    // Only regular ".aff" and ".dic" files of a dictionary name are taken
    // from the folder: programs, libraries and folders beside them are not.
    const QString mine = dir + "/mine";
    // A folder with the name of the affix file. The word file beside it is real, so the lookup
    // fails only because the pair is not complete.
    QDir().mkpath(mine + "/es_ES.aff");
    tometest::writeFile(mine + "/es_ES.dic", "1\nhola\n");
    tometest::writeFile(mine + "/libhunspell.so", "\x7f" "ELF");
    tometest::writeFile(mine + "/es_ES.oxt", "PK");
    // With no system folders, a dictionary installed on the machine cannot answer in place of the
    // user's folder.
    SetSystemDictionaryFolders({});
    SetSpellFolder(mine.toStdString());
    std::string aff, dic;
    EXPECT_FALSE(FindSpellEngine(3082, aff, dic));
    // Has to go first, since a file cannot be created under the name of an existing folder.
    QDir(mine + "/es_ES.aff").removeRecursively();
    WriteDictionary(mine, "es_ES", {"hola"});
    ASSERT_TRUE(FindSpellEngine(3082, aff, dic));
    EXPECT_EQ(aff, (mine + "/es_ES.aff").toStdString());
    EXPECT_EQ(dic, (mine + "/es_ES.dic").toStdString());
}

TEST_F(SpellEnv, AClosedCheckerPassesEverythingAndKeepsItsLanguageWhileOpen)
{
    TKoHunspellChecker checker;
    EXPECT_FALSE(checker.IsOpen());
    EXPECT_TRUE(checker.CheckWord("xqzzy"));
    // Filled beforehand to show that a closed checker empties the list and does not just leave it
    // alone.
    std::vector<std::string> list{"stale"};
    checker.GetSuggestions("xqzzy", list);
    EXPECT_TRUE(list.empty());
    checker.SetLanguage(99999);
    EXPECT_EQ(checker.Language(), 1033) << "an unknown locale is refused";
    // The code page follows the language without a dictionary being opened, so this works on a
    // machine that has none for Polish.
    checker.SetLanguage(1045);
    EXPECT_EQ(checker.TextCodePage(), 1250);

    // Placed in the middle so that the checks above run on machines without the dictionary too.
    if (!SpanishInstalled())
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    checker.SetLanguage(3082);
    checker.Open();
    ASSERT_TRUE(checker.IsOpen());
    checker.SetLanguage(1033);
    EXPECT_EQ(checker.Language(), 3082) << "an open checker keeps its language";
    checker.SetUseMS(false);
    EXPECT_FALSE(checker.IsOpen()) << "changing the engine kind closes it";
}

TEST_F(SpellEnv, WordsInBookBytes)
{
    if (!SpanishInstalled())
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    TKoHunspellChecker checker;
    checker.SetLanguage(3082);
    checker.Open();
    ASSERT_TRUE(checker.IsOpen());
    // "cancion" and "CANCION" are the same misspelling; the second passes because words in
    // capitals are ignored by default. The strings are UTF-8 in the source and B turns them into
    // book bytes before the check.
    struct Case {
        const char* word;
        bool right;
    } cases[] = {
        {"canción", true}, {"cancion", false}, {"España", true}, {"niño", true}, {"ninyo", false},
        {"CANCION", true},  // all capitals are ignored
        {"abc123", true},   // so are words with digits
        {"1999", true},     {"XIV", true}, {"MCMXCIX", true}, {"xiv", true},
        {"camion", false},  {"camión", true}, {"cigüeña", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checker.CheckWord(B(c.word)), c.right) << c.word;
    // Clears the ignore options along with the others, so capitals, words with digits and Roman
    // numerals now have to be in the dictionary.
    checker.SetOptions(0);
    EXPECT_FALSE(checker.CheckWord(B("CANCION")));
    EXPECT_FALSE(checker.CheckWord(B("abc123")));
    EXPECT_FALSE(checker.CheckWord(B("xiv")));

    std::vector<std::string> list;
    checker.GetSuggestions(B("cancion"), list);
    ASSERT_FALSE(list.empty());
    // Suggestions come back in the book's code page, so the expected word is converted as well.
    EXPECT_NE(std::find(list.begin(), list.end(), B("canción")), list.end());
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << "no suggestion twice";

    checker.IgnoreAlways(B("ninyo"));
    EXPECT_TRUE(checker.CheckWord(B("ninyo")));
    checker.Close();
    checker.Open();
    EXPECT_FALSE(checker.CheckWord(B("ninyo"))) << "ignored for the run of the engine only";
}

TEST_F(SpellEnv, TheUsersWordsAreKeptInTheirFileAndReadAtTheNextOpen)
{
    if (!SpanishInstalled())
        GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
    {
        // Lives in a block of its own, so this checker is gone before the file is read and before
        // the second one opens.
        TKoHunspellChecker checker;
        checker.SetLanguage(3082);
        checker.Open();
        ASSERT_FALSE(checker.UserDictionaryPath().empty());
        EXPECT_EQ(checker.UserDictionaryPath(), (dir + "/config/CUSTOM.DIC").toStdString());
        EXPECT_FALSE(checker.CheckWord(B("Tomescribeño")));
        checker.AddToUserDictionary(B("Tomescribeño"));
        EXPECT_TRUE(checker.CheckWord(B("Tomescribeño")));
    }
    QFile file(dir + "/config/CUSTOM.DIC");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One word per line without a leading count, unlike a hunspell word file. The word went in as
    // code page 1252, where its "ñ" is one byte, and is stored with two.
    EXPECT_EQ(file.readAll(), QByteArray("Tomescribe\xC3\xB1o\n")) << "kept in UTF-8";
    // Shares nothing with the first checker but the settings folder, so it can know the word only
    // from the file.
    TKoHunspellChecker again;
    again.SetLanguage(3082);
    again.Open();
    EXPECT_TRUE(again.CheckWord(B("Tomescribeño")));
}

// --- the step-by-step check ---------------------------------------------------------------------

namespace {

struct Step {
    int status;
    std::string flagged;
};

// Walks the text, skipping every flagged stretch.
std::vector<Step> Walk(TKoHunspellChecker& checker, const std::string& text, bool sentenceStart = false)
{
    std::vector<Step> steps;
    checker.StartBuffer(text);
    // Comes after StartBuffer because it concerns the buffer just handed over. Without it the
    // first word is not held to start a sentence.
    if (sentenceStart)
        checker.MarkSentenceStart();
    // The limit keeps a check that stops advancing from hanging the run; the list of 100 steps
    // then fails the comparison.
    for (int guard = 0; guard < 100; ++guard) {
        const int status = checker.CheckBuffer();
        if (status == ssNoErrors)
            break;
        // The flagged text is copied before SkipFlagged moves the check past it.
        steps.push_back({status, checker.FlaggedText()});
        checker.SkipFlagged();
    }
    return steps;
}

// These two sit in the namespace of Step so that argument-dependent lookup finds them when Google
// Test compares and prints vectors of steps.
bool operator==(const Step& a, const Step& b) { return a.status == b.status && a.flagged == b.flagged; }
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.status << ":'" << s.flagged << "'"; }

class BufferCheck : public SpellEnv {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the body of the test from running, so the tests below can
        // take an open checker for granted.
        if (!SpanishInstalled())
            GTEST_SKIP() << "the es_ES dictionary is not installed (hunspell-es)";
        checker.SetLanguage(3082);
        checker.Open();
        ASSERT_TRUE(checker.IsOpen());
        // Notes the changes in the order they are reported: where, how many bytes were taken out,
        // what was put in, and a kind, which the tests see as 1 for ChangeAlways and 0 for Replace
        // and DeleteFlagged.
        checker.OnChangeText = [this](int at, int length, const std::string& text, int kind) {
            changes.push_back({at, length, text, kind});
        };
    }
    struct Change {
        int at, length;
        std::string text;
        int kind;
        bool operator==(const Change&) const = default;
    };
    TKoHunspellChecker checker;
    std::vector<Change> changes;
};

} // namespace

TEST_F(BufferCheck, RulesFollowTheOptionBits)
{
    // Holds a stretch for each rule tried here, in this order: a small first letter, a double
    // blank, an unknown word, a repeated word, a name without its capital, a missing blank, a
    // blank before a comma and a small letter after a full stop.
    const std::string text = B("el perro  come cancion la la madrid.fin de todo , hoy. pero");
    // The defaults: unknown words and capitals only.
    EXPECT_EQ(Walk(checker, text, true), (std::vector<Step>{{1, B("cancion")}, {5, B("madrid")}}));

    checker.SetOptions(kDefaultSpellOptions | spoFindUncappedSentences | spoFindRepeatWord | spoFindExtraSpaces |
                       spoFindMissingSpaces | spoFindSpacesBeforePunc);
    // The stretches come in the order of the text. Status 12 serves for both the double blank and
    // the blank before the comma. The word "fin" also follows a full stop but is not reported for
    // its small letter, because skipping ".fin" has already passed it.
    EXPECT_EQ(Walk(checker, text, true), (std::vector<Step>{{10, "el"},
                                                            {12, " "},
                                                            {1, B("cancion")},
                                                            {11, "la"},
                                                            {5, B("madrid")},
                                                            {13, ".fin"},
                                                            {12, " "},
                                                            {10, "pero"}}));
    // Without the sentence mark the first word is not a sentence start.
    EXPECT_EQ(Walk(checker, B("el perro")), std::vector<Step>{});
    checker.SetOptions(kDefaultSpellOptions | spoFindInitialNumerals);
    // Words with digits pass under the default options, so that bit is taken out here to have
    // "2casas" examined.
    checker.SetOptions(checker.Options() & ~spoIgnoreMixedDigits);
    EXPECT_EQ(Walk(checker, B("tengo 2casas")), (std::vector<Step>{{14, "2casas"}}));
}

TEST_F(BufferCheck, ChangesReportWhereTheyHappenedAndWhereTheCheckGoesOn)
{
    checker.SetOptions(kDefaultSpellOptions | spoFindRepeatWord);
    checker.StartBuffer(B("una cancion y otra cancion"));
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    EXPECT_EQ(checker.FlaggedOffset(), 4);
    checker.ChangeAlways(B("canción"));
    // Offsets count bytes of the code page: the new word has 7, as the old one had, where UTF-8
    // would need 8.
    EXPECT_EQ(checker.Position(), 4 + 7) << "after the new word";
    // The same word later comes back with its replacement.
    ASSERT_EQ(checker.CheckBuffer(), ssReturningChangeAlways);
    // 19 is the length of "una canción y otra " in book bytes, measured in the text as already
    // changed.
    EXPECT_EQ(checker.FlaggedOffset(), 19);
    ASSERT_EQ(checker.BufferSuggestions(), std::vector<std::string>{B("canción")});
    // Replace leaves the position at the new word, unlike ChangeAlways, so the next check examines
    // it.
    checker.Replace(checker.BufferSuggestions()[0]);
    EXPECT_EQ(checker.CheckBuffer(), ssNoErrors) << "the new word is checked again and passes";
    EXPECT_EQ(checker.Text(), B("una canción y otra canción"));
    EXPECT_EQ(changes, (std::vector<Change>{{4, 7, B("canción"), 1}, {19, 7, B("canción"), 0}}));

    // A repeated word is deleted with the blank before it; at the start of
    // the text there is no blank to take.
    changes.clear();
    // The second "la" starts at 3, and the blank at 2 goes with it, hence the change of 3 bytes at
    // 2. The unknown word further down starts at 0, so just its 4 bytes go and the blank after it
    // stays.
    checker.StartBuffer(B("la la casa"));
    ASSERT_EQ(checker.CheckBuffer(), ssRepeatWord);
    checker.DeleteFlagged();
    EXPECT_EQ(checker.Text(), B("la casa"));
    EXPECT_EQ(checker.CheckBuffer(), ssNoErrors);
    checker.StartBuffer(B("xqzw casa"));
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    checker.DeleteFlagged();
    EXPECT_EQ(checker.Text(), B(" casa"));
    EXPECT_EQ(changes, (std::vector<Change>{{2, 3, "", 0}, {0, 4, "", 0}}));
}

TEST_F(BufferCheck, ChangeListsThatPointAtEachOtherReplaceOncePerPlace)
{
    checker.StartBuffer(B("cancion camion"));
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    checker.ChangeAlways(B("camion"));
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    // Closes the circle: "cancion" now stands for "camion" and the reverse.
    checker.ChangeAlways(B("cancion"));
    // Now each word names the other: a check walks on, it never loops.
    checker.StartBuffer(B("cancion"));
    int replacements = 0;
    int status = ssNoErrors;
    for (int guard = 0; guard < 10; ++guard) {
        status = checker.CheckBuffer();
        if (status != ssReturningChangeAlways)
            break;
        ++replacements;
        checker.Replace(checker.BufferSuggestions()[0]);
    }
    // "cancion" becomes "camion" once. At that same place the second list entry is not applied;
    // the word is reported as unknown, which leaves the decision to the user.
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(status, ssUnknownWord);
    EXPECT_EQ(checker.FlaggedText(), B("camion"));
}

TEST_F(BufferCheck, AddAndIgnoreAllLetTheWordPass)
{
    checker.StartBuffer(B("zorglub y zorglub, blimpo y blimpo"));
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    checker.AddFlagged();
    // The check goes back to the start of the added word, which now passes, as does its second
    // occurrence; the next word reported is "blimpo".
    EXPECT_EQ(checker.Position(), 0) << "examined again";
    ASSERT_EQ(checker.CheckBuffer(), ssUnknownWord);
    EXPECT_EQ(checker.FlaggedText(), "blimpo");
    checker.IgnoreAllFlagged();
    EXPECT_EQ(checker.CheckBuffer(), ssNoErrors);
}

TEST_F(BufferCheck, FlagsTheWordsTheHunspellProgramLists)
{
    const QString hunspell = QStandardPaths::findExecutable("hunspell");
    if (hunspell.isEmpty())
        GTEST_SKIP() << "the hunspell program is not installed";
    // Mixes missing accents ("vivia", "salpicon"), a place name without its capital, and "frisaba"
    // in small letters after a full stop, which is a correct word and is not to be flagged under
    // the default options.
    const char* text =
        "En un lugar de la Mancha, de cuyo nombre no quiero acordarme, no ha mucho tiempo que vivia un hidalgo "
        "de los de lanza en astillero, adarga antigua, rocín flaco y galgo corredor. Una olla de algo más vaca "
        "que carnero, salpicon las más noches, duelos y quebrantos los sábados, lantejas los viernes, algún "
        "palomino de añadidura los domingos, consumian las tres partes de su hacienda. El resto della concluían "
        "sayo de velarte, calzas de velludo para las fiestas, con sus pantuflos de lo mesmo, y los dias de "
        "entresemana se honraba con su vellorí de lo más fino. Tenia en su casa una ama que pasaba de los "
        "cuarenta, y una sobrina que no llegaba a los veinte, y un mozo de campo y plaza, que así ensillaba el "
        "rocín como tomaba la podadera. frisaba la edad de nuestro hidalgo con los cincuenta años; era de "
        "complexión recia, seco de carnes, enjuto de rostro, gran madrugador y amigo de la caza en madrid.";
    QProcess p;
    // With -l the program prints just the misspelled words, one per line; -i names the encoding of
    // the input.
    p.start(hunspell, {"-d", "es_ES", "-i", "UTF-8", "-l"});
    ASSERT_TRUE(p.waitForStarted());
    p.write(text);
    // Ends the program's input. Without it hunspell would go on waiting for text and the wait
    // below would run out.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    // Sets, because the program lists a word as often as it occurs and the order is of no interest
    // here. Its UTF-8 words are converted so that both sides hold book bytes.
    std::set<std::string> theirs;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            theirs.insert(B(line.constData()));
    // An empty list would mean that the program did not do its work, since the text has known
    // misspellings.
    ASSERT_FALSE(theirs.empty());

    std::set<std::string> ours;
    // Capitalisation errors count as well: the program has no separate kind for them and lists
    // "madrid" among the misspelled words.
    for (const Step& s : Walk(checker, B(text)))
        if (s.status == ssUnknownWord || s.status == ssErrorCapitalization)
            ours.insert(s.flagged);
    EXPECT_EQ(ours, theirs);
}

} // namespace spellCheckerTest
