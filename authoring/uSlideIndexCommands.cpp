/*
 * Runs two modal dialogs from the dialog factory: one over the book's page records, one whose
 * answer becomes a contents list in the selected text box. The constructor ties each menu item to
 * its method. Both methods open a command scope first and give up when it refuses, and they
 * exchange values with the dialogs through dynamic properties. Slides1Click also takes the shown
 * page out of the editor while its dialog runs.
 */
#include "authoring/uSlideIndexCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/u3MainForm_guards.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "dialogs/uDialogText.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kSlidesDialog = "TFslides";
const char* const kIndexDialog = "TFindice";

// Shows a page in the editor again when the command ends, however it ends.
class TShowPageAgain {
public:
    TShowPageAgain(TInsiemeCornici& editor, int32_t page) : m_editor(&editor), m_page(page) {}
    ~TShowPageAgain()
    {
        // The guarded pointer turns null if the editor is destroyed while the dialog runs; nothing
        // is restored then.
        if (m_editor)
            m_editor->SetMainPageNumber(m_page);
    }
    TShowPageAgain(const TShowPageAgain&) = delete;
    TShowPageAgain& operator=(const TShowPageAgain&) = delete;

private:
    QPointer<TInsiemeCornici> m_editor;
    int32_t m_page;
};

} // namespace

TSlideIndexCommands::TSlideIndexCommands(TMainForm& form) : TCommandGroup(form)
{
    ConnectDialog({"Slides1"}, kSlidesDialog, [this](QAction*) { Slides1Click(); });
    ConnectDialog({"Indice1"}, kIndexDialog, [this](QAction*) { Indice1Click(); });
}

void TSlideIndexCommands::Slides1Click()
{
    TCommandScope scope(m_form, TCommandScope::kCheckResources | TCommandScope::kNoDescribe);
    TInsiemeCornici* editor = m_form.Editor();
    if (!scope || !editor)
        return;
    const int32_t shown = editor->MainPageNumber();
    // The page shown goes back to the book first: the dialog edits the
    // stored records.
    editor->SetMainPageNumber(-1);
    // Declared after the scope and before the dialog, so on every return below the dialog is
    // destroyed first, then the page comes back, and the scope ends last.
    TShowPageAgain again(*editor, shown);
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kSlidesDialog, &m_form, editor);
    if (!dialog)
        return;
    // With no page shown the number is negative and no lookup is made; that case, like a free page
    // object, reaches the dialog as a null StartPage.
    TNXHoggetto* start = shown >= 0 ? m_form.mainNXHset().FindObject(0, shown) : nullptr;
    dialog->setProperty("StartPage", ObjectValue(start && !start->IsFree() ? start : nullptr));
    dialog->exec();
}

void TSlideIndexCommands::Indice1Click()
{
    TCommandScope scope(m_form, TCommandScope::kHelpViewerToo | TCommandScope::kCheckResources);
    if (!scope)
        return;
    // Remembered before the dialog opens, so that the box can be compared with the selected one
    // afterwards.
    const QPointer<TNXHbox> box = SelectedBox();
    std::unique_ptr<QDialog> dialog = DialogFactories::Create(kIndexDialog, &m_form, m_form.Editor());
    if (!dialog || dialog->exec() != QDialog::Accepted)
        return;
    std::vector<TNXHTextAttributes::TIndexItem> items;
    for (const QVariant& value : dialog->property("Entries").toList()) {
        const QVariantMap entry = value.toMap();
        // The text stays a byte array all the way, so the book bytes arrive without a character
        // set conversion.
        items.push_back({entry.value(QStringLiteral("text")).toByteArray().toStdString(),
                         ObjectOf(entry.value(QStringLiteral("object")))});
    }
    const int mode = dialog->property("Mode").toInt();
    const std::string frame = BookSs(&m_form.mainNXHset(), dialog->property("Eframe").toString());
    dialog.reset();
    // The list goes in only if the same box still exists, is still selected and has text
    // attributes; otherwise the answer is dropped without a message.
    if (box && SelectedBox() == box && box->GetTextAttributes())
        box->GetTextAttributes()->InsertIndex(items, mode, frame);
}
