// The window's speller: started at the first showing, given the spelling
// options and the language of the settings or of the opened book, and
// linked to the page view, which checks the page as the user types.
#include "authoring/u3MainForm.h"

#include "authoring/u3MainForm_guards.h"
#include "book/uNXHset.h"
#include "foundation/u3Utils_settings.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"
#include "platform/CodePage.h"
#include "tools/uCursorSet.h"
#include "tools/uKoSpellChecker.h"

#include <QAction>

#include <cstdlib>
#include <exception>

namespace {

// The spelling options of the "orto" section and the bits they set.
struct TSpellOptionName {
    const char* name;
    TSpellOptions bit;
};
// Each row pairs a setting with the checker bit that LoadSpellOptions turns on for "1" and off for
// "0"; a new option needs only a new row.
constexpr TSpellOptionName kSpellOptionNames[] = {
    {"userDic", spoSuggestFromUserDict}, {"roman", spoIgnoreRomanNumerals}, {"caps", spoIgnoreAllCaps},
    {"repeat", spoFindRepeatWord},       {"start", spoFindUncappedSentences}, {"point", spoFindSpacesBeforePunc},
    {"rate", spoRateSuggestions},
};

// The whole text has to be a number to count: "1033" gives 1033, while an empty value or "10x"
// falls back to 1034.
int SpellLanguageSetting()
{
    const std::string lang = ReadSetting("orto", "lang");
    char* end = nullptr;
    const long id = std::strtol(lang.c_str(), &end, 10);
    return !lang.empty() && end && *end == '\0' ? static_cast<int>(id) : 1034;
}

} // namespace

// A failure here writes SpellDisable, so later calls return at once until that option is changed.
// LoadSpellOptions runs after a failure too, because it also sets the state of the spelling menu
// items.
void TMainForm::StartSpelling()
{
    if (!m_spellChecker || ReadOption("SpellDisable") == "1")
        return;
    try {
        // The user's dictionary folder first; the system's folders after it.
        SetSpellFolder(ReadOption("SpellPath"));
        if (!m_spellChecker->IsOpen()) {
            m_spellChecker->Open();
            if (m_spellChecker->IsOpen())
                ApplyAutoSpellOption();
        }
    } catch (const std::exception&) {
        if (m_editor)
            m_editor->AutoSpellCheck = false;
        WriteOption("SpellDisable", "1");
    }
    LoadSpellOptions();
}

void TMainForm::LoadProgramOptions()
{
    TReminderPause pause(SaveReminderAllowed);
    ApplyBookAndReminderOptions();
    // Kept in a lambda so that its early returns leave only the spelling step; the view, search
    // and cursor options below are applied in every case.
    auto spelling = [this] {
        if (m_helpViewer || !m_spellChecker)
            return;
        if (ReadOption("SpellDisable") != "1") {
            StartSpelling();
            return;
        }
        // An error while closing is dropped so that the view's flag and the menu items are still
        // brought up to date.
        try {
            m_spellChecker->Close();
        } catch (const std::exception&) {
        }
        if (m_editor)
            m_editor->AutoSpellCheck = false;
        LoadSpellOptions();
    };
    spelling();
    ApplyViewOptions();
    ApplySearchWindowsOption();
    LoadCursorSet();
}

// A missing "auto" setting counts as on. The background check starts only on the change from off
// to on, so calling this again, as LoadSpellOptions can, does not restart a running check.
void TMainForm::ApplyAutoSpellOption()
{
    if (!m_editor)
        return;
    const bool on = ReadSetting("orto", "auto") != "0";
    const bool was = m_editor->AutoSpellCheck;
    m_editor->AutoSpellCheck = on;
    if (on && !was)
        m_editor->StartBackgroundSpellCheck();
}

void TMainForm::LoadSpellOptions()
{
    if (m_helpViewer || !m_spellChecker)
        return;
    TKoHunspellChecker& checker = *m_spellChecker;
    try {
        // Starts from the bits the checker already has: a setting that is neither "0" nor "1"
        // leaves its bit as it was.
        TSpellOptions options = checker.Options();
        for (const TSpellOptionName& o : kSpellOptionNames) {
            const std::string value = ReadSetting("orto", o.name);
            if (value == "1")
                options |= o.bit;
            else if (value == "0")
                options &= static_cast<TSpellOptions>(~o.bit);
        }
        checker.SetOptions(options);
        const std::string progress = ReadSetting("orto", "progr");
        if (progress == "1" || progress == "0")
            checker.ShowProgressWin = progress == "1";
        const int language = SpellLanguageSetting();
        // A checker that is not open keeps its language here. An open one is closed, given
        // language and code page, then opened again, so both are in place before Open.
        if (checker.IsOpen() && language != checker.Language()) {
            checker.Close();
            checker.SetLanguage(language);
            checker.SetTextCodePage(platform::CodePageOfCharSet(m_mainNXHset->GetFontCharSet()));
            checker.Open();
            ApplyAutoSpellOption();
        }
    } catch (const std::exception&) {
        // The failure is remembered across runs of this method: StartSpelling and
        // ApplyBookLanguage both give up while this option is "1".
        WriteOption("SpellDisable", "1");
        if (m_editor)
            m_editor->AutoSpellCheck = false;
        ShowError("Some problems with spell check");
    }
    // The spelling commands run through the spelling dialog.
    const bool ready = checker.IsOpen() && DialogFactories::Registered("TKoSpellerDialog");
    for (const char* name : {"Controlloortografia1", "Controlloortografiaipertesto1"})
        if (QAction* item = Item(name))
            item->setEnabled(ready);
    if (checker.IsOpen())
        ApplyAutoSpellOption();
}

// Any "matchfilelang" value but "0", a missing one included, lets the book choose the language. An
// error here does not write SpellDisable, so the next call tries again; meanwhile IsOpen alone
// decides whether the view checks as the user types.
void TMainForm::ApplyBookLanguage()
{
    if (m_helpViewer || !m_spellChecker || ReadSetting("orto", "matchfilelang") == "0")
        return;
    // A failure switched spelling off: a book does not switch it on again.
    if (ReadOption("SpellDisable") == "1")
        return;
    TKoHunspellChecker& checker = *m_spellChecker;
    try {
        checker.Close();
        checker.SetLanguage(m_mainNXHset->Header().Get(BookHdr::Language));
        checker.SetTextCodePage(platform::CodePageOfCharSet(m_mainNXHset->GetFontCharSet()));
        checker.Open();
    } catch (const std::exception&) {
        // Counts as not ready.
    }
    if (checker.IsOpen())
        ApplyAutoSpellOption();
    else if (m_editor)
        m_editor->AutoSpellCheck = false;
}
