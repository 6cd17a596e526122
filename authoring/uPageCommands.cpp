#include "authoring/uPageCommands.h"

#include "authoring/u3MainForm.h"
#include "authoring/uCommandScope.h"
#include "book/uNXHoggetto.h"
#include "foundation/u3Utils_files.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"
#include "pageview/uNXHpag.h"
#include "textengine/uNXHTextAttributes.h"
#include "textengine/uNXHbox.h"

#include <QAction>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>

namespace {

const char* const kPagePropertiesDialog = "TFpropTesto";
const char* const kKeywordsDialog = "TFKeywords";
const char* const kTextObjectDialog = "TFcommenti";

// The dialog's first tab for a command's tag.
int PageStartTab(int tag)
{
    static const int tabs[] = {0, 1, 3, 2, 4};
    return tag >= 0 && tag < 5 ? tabs[tag] : 3;
}

// The page object the active text box shows, and its surface.
TNXHpage* PageCommandsSurface(TNXHbox* box)
{
    TPageSurfaceServices* surface = box ? box->Page() : nullptr;
    return surface ? surface->ControlPage() : nullptr;
}

} // namespace

TPageCommands::TPageCommands(TMainForm& form) : TCommandGroup(form)
{
    const std::pair<const char*, int> pages[] = {
        {"BpropPagina", 1}, {"Proprietpagina3", 2}, {"Testataepidipagina1", 3}, {"Diapositive1", 4}, {"PscegliPag1", 1}};
    for (const auto& [name, tag] : pages)
        ConnectDialog({name}, kPagePropertiesDialog, [this, tag = tag](QAction*) { PageProperties(tag); });
    ConnectDialog({"Parolechiave1", "KeyPageButton"}, kKeywordsDialog, [this](QAction*) { ShowKeywords(); });
    ConnectDialog({"Inmezzoaltesto1", "Javascriptinmezzoaltesto1"}, kTextObjectDialog,
                  [this](QAction*) { InsertTextObject(0); });
    ConnectDialog({"Annotazioni1"}, kTextObjectDialog, [this](QAction*) { InsertTextObject(1); });
    ConnectDialog({"Lanciafinestre1"}, kTextObjectDialog, [this](QAction*) { InsertTextObject(2); });
}

TPageCommands::~TPageCommands() = default;

void TPageCommands::PageProperties(int tag)
{
    TInsiemeCornici* editor = m_form.Editor();
    if (!editor)
        return;
    TCommandScope scope(m_form, TCommandScope::kCheckResources);
    if (!scope)
        return;
    TNXHpage* surface = PageCommandsSurface(editor->GetActiveTextBox());
    TNXHoggetto* page = surface ? surface->PageInstance() : nullptr;
    if (!page)
        return;
    auto dialog = DialogFactories::Create(kPagePropertiesDialog, &m_form, editor);
    if (!dialog)
        return;
    dialog->setProperty("PageObject", ObjectValue(page));
    QObject* frame = nullptr;
    for (QWidget* w = surface; w && !frame; w = w->parentWidget())
        if (dynamic_cast<TNXHFrame*>(w))
            frame = w;
    dialog->setProperty("HostFrame", QVariant::fromValue(frame));
    dialog->setProperty("StartTab", PageStartTab(tag));
    dialog->exec();
}

void TPageCommands::ShowKeywords()
{
    if (m_form.HelpViewerMode() || CheckResources(false))
        return;
    if (!m_keywords) {
        m_keywords = DialogFactories::Create(kKeywordsDialog, &m_form, m_form.Editor());
        if (!m_keywords)
            return;
        m_keywords->setWindowFlag(Qt::Tool);
    }
    TInsiemeCornici* editor = m_form.Editor();
    TNXHpage* surface = editor ? PageCommandsSurface(editor->GetActiveTextBox()) : nullptr;
    m_keywords->setProperty("Page", ObjectValue(surface ? surface->PageInstance() : nullptr));
    m_keywords->show();
    m_keywords->raise();
}

void TPageCommands::EditStarted()
{
    if (!m_keywords || !m_keywords->isVisible() || !m_form.Editor())
        return;
    TNXHpage* surface = PageCommandsSurface(m_form.Editor()->GetActiveTextBox());
    m_keywords->setProperty("Page", ObjectValue(surface ? surface->PageInstance() : nullptr));
}

void TPageCommands::BookReplaced()
{
    if (m_keywords)
        QMetaObject::invokeMethod(m_keywords.get(), "Reload");
}

void TPageCommands::InsertTextObject(int tag)
{
    if (!m_form.Editor() || !m_form.Editor()->GetActiveTextBox())
        return;
    TCommandScope scope(m_form);
    if (!scope)
        return;
    const QPointer<TNXHbox> box = m_form.Editor()->GetActiveTextBox();
    auto dialog = DialogFactories::Create(kTextObjectDialog, &m_form, m_form.Editor());
    if (!dialog)
        return;
    dialog->setProperty("StartTab", tag);
    if (dialog->exec() != QDialog::Accepted)
        return;
    TNXHoggetto* made = ObjectOf(dialog->property("EditedObject"));
    std::unique_ptr<TNXHoggetto> owned(made && !made->Registered() ? made : nullptr);
    if (made && box && box->GetTextAttributes()->InsertObject(made, true))
        owned.release(); // the paragraph keeps it
}
