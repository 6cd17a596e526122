#include "authoring/uBookOptionsCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHset.h"
#include "convert/uNXHtoHtml.h"
#include "foundation/uHtmlEntity.h"
#include "foundation/uNXHbox_hint.h"
#include "platform/CodePage.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "foundation/uMsgDir.h"
#include "pageview/uNXHCornice.h"

#include <QAction>
#include <QDialog>
#include <QVariant>

#include <exception>
#include <memory>

namespace {

const char* const kBookOptionsDialog = "TFopzHyp";

} // namespace

TBookOptionsCommands::TBookOptionsCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Proprietaipertesto1"}, kBookOptionsDialog, [this](QAction*) { BookOptions(false); });
    ConnectDialog({"Passwords1"}, kBookOptionsDialog, [this](QAction*) { BookOptions(true); });
    // The speller's readiness enables these (LoadSpellOptions).
    const std::pair<const char*, bool> spelling[] = {{"Controlloortografia1", false},
                                                     {"Controlloortografiaipertesto1", true}};
    for (const auto& [name, book] : spelling)
        if (QAction* item = m_form.Item(name))
            connect(item, &QAction::triggered, this, [this, wholeBook = book] { CheckSpelling(wholeBook); });
}

void TBookOptionsCommands::BookOptions(bool passwords)
{
    // A guarded command: its end gives the focus back and describes the
    // selection again, so that the status shows what the dialog changed.
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kBookOptionsDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    if (passwords)
        dialog->setProperty("ShowPasswords", true);
    if (dialog->exec() == QDialog::Accepted) {
        // What the window keeps of the book's settings follows them.
        TNXHset& book = m_form.mainNXHset();
        m_form.mainNXHtoHtml().ExportPrefixCache = book.GetExpPrefix();
        const uint8_t charSet = book.GetFontCharSet();
        SetHintCharSet(charSet);
        SetEntityCodePage(platform::CodePageOfCharSet(charSet));
    }
}

void TBookOptionsCommands::CheckSpelling(bool wholeBook)
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    // A guarded command: its end refocuses the page and describes the
    // selection again, which also shows the undo steps the replacements made.
    TCommandScope scope(m_form);
    if (!scope)
        return;
    try {
        if (wholeBook)
            editor->CheckSpellingBook();
        else
            editor->CheckSpelling();
    } catch (const std::exception&) {
        editor->AutoSpellCheck = false;
        ShowError("Some problems with spell check");
    }
}
