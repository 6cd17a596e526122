/*
 * Turns the open book into an executable by way of saved changes, a save dialog, a checked build
 * plan and the licence dialog. Each stage can end the command early, and two small scope objects
 * then put the window back in order. The book is saved before the plan is made, because the plan
 * names the book by its file path. At the end the finished file is offered for a trial run or a
 * renaming hint is shown, and its folder is opened.
 */
#include "authoring/uEbookCommand.h"

#include "dialogs/u3Err.h"
#include "authoring/u3MainForm.h"
#include "authoring/u3Start.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/DialogsNew.h"
#include "foundation/uMsgDir.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/QtText.h"
#include "tools/u3EbookBuilder.h"

#include <QAction>
#include <QFileInfo>

#include <algorithm>

namespace {

// Restores the window's command readiness and the toolbar button.
class TEbookCommandScope {
public:
    TEbookCommandScope(bool& ready, QAction* button) : m_ready(ready), m_button(button)
    {
        m_ready = false;
        if (m_button)
            m_button->setEnabled(false);
    }
    // Sets the flag to true instead of restoring an earlier value, so the scope may only be
    // created while the window is ready; the caller tests CommandReady just before.
    ~TEbookCommandScope()
    {
        m_ready = true;
        if (m_button)
            m_button->setEnabled(true);
    }
    TEbookCommandScope(const TEbookCommandScope&) = delete;
    TEbookCommandScope& operator=(const TEbookCommandScope&) = delete;

private:
    bool& m_ready;
    QAction* m_button;
};

std::string EbookCommandFileName(const std::string& path)
{
    return QFileInfo(tome::text::qs(path)).fileName().toStdString();
}

} // namespace

void TEbookCommand::SaveSFXebook1Click(TMainForm& form)
{
    if (!form.AskSaveChanges())
        return;
    TNXHset& book = form.mainNXHset();
    if (!book.ErrorList().empty()) {
        std::string text;
        for (const std::string& line : book.ErrorList())
            text += line + "\n";
        ShowError(text);
        return;
    }
    if (!form.CommandReady)
        return;
    TEbookCommandScope scope(form.CommandReady, form.Item("BEbook"));

    // Readers see only the cover when nothing links it to another page.
    const int32_t cover = book.GetCoverPageId();
    // Stays empty when the cover is not found, and an empty list also brings up the notice below.
    std::vector<int32_t> reached;
    if (TNXHoggetto* page = book.FindObjectById(cover))
        page->CollectLinkedPages(reached);
    // An id counts as a page when its top byte is zero: 5 >> 24 is 0 and counts, while 0x01000005
    // >> 24 is 1 and does not. The notice does not stop the command.
    if (std::none_of(reached.begin(), reached.end(), [](int32_t id) { return (id >> 24) == 0; }))
        ShowInfo("¡OJO! No se ha colocado ningún enlace; por eso los usuarios verán sólola tapa (página " +
                 std::to_string(cover) +
                 "). Coloque un enlace de la primera página a la segundaetc. Para fijar una ruta de la lectura "
                 "(usar el menú \"Insertar\".");

    form.SaveAll();
    const std::string bookPath = form.CurrentFileName();
    // A book still without a name, or whose file is not on disk after SaveAll, gives the plan
    // nothing to read.
    if (bookPath.empty() || bookPath == "Sin Título" || !QFileInfo(tome::text::qs(bookPath)).isFile())
        return;

    const QFileInfo bookInfo(tome::text::qs(bookPath));
    TKoSaveDialog save(&form);
    save.OwnerControl = &form;
    save.SetFilter("Ebook EXE autoinstalante|*.exe");
    save.SetDefaultExt("exe");
    // Only the last suffix is replaced, so "guide.v2.abc" suggests "guide.v2.exe".
    save.SetFileName(bookInfo.completeBaseName().toStdString() + ".exe");
    save.SetInitialDir(bookInfo.absolutePath().toStdString());
    if (!save.Execute())
        return;
    form.ShowStatusSimple(QStringLiteral("Exportando fase 1: "));
    // However the build ends, the status bar goes back to its panels.
    struct TStatusScope {
        TMainForm& form;
        ~TStatusScope() { form.ShowStatusPanels(); }
    } const status{form};

    TNXHoggetto* properties = book.GetPropertiesObject();
    ebook::TEbookPlan plan;
    plan.UtilsFolder = ProgramFolder() + "EbookUtils/";
    plan.UserFolder = ebook::EbookUserFolder();
    plan.BookPath = bookPath;
    plan.Target = save.FileName();
    try {
        // A book without a properties object passes empty texts for both settings.
        plan.FirstLine = ebook::LicenceFirstLine(properties ? properties->GetProperty("showlic") : "",
                                                 properties ? properties->GetProperty("delonex") : "",
                                                 EbookCommandFileName(bookPath));
        plan.LicenceBody = ebook::LoadLicenceTemplate(plan.UserFolder, plan.UtilsFolder);
        // Checked before the licence dialog opens, so that a plan that cannot be built is reported
        // before the user edits the text.
        ebook::TEbookBuilder(plan).Check();
    } catch (const ebook::EEbookBuild& e) {
        ShowError(e.what());
        return;
    }

    std::string executable;
    const auto result = EditEbookLicence(&form, plan, BookCodePage(&book), &executable);
    if (!result)
        return;
    // Taken from the file reported back, not from plan.Target, since the result may lie under
    // another name.
    const std::string folder = QFileInfo(tome::text::qs(executable)).absolutePath().toStdString();
    if (*result == ebook::TEbookBuilder::TResult::Built) {
        if (AskYesNo("Su ebook está disponible en " + executable + ", ¿quieres probarlo ahora?") == idYes)
            platform::startProgram(executable, {}, folder);
    } else {
        const std::string exeName = ebook::TEbookBuilder(plan).ExecutableName();
        ShowWarning("Su ebook está disponible en \"" + executable + "\"\nya que el sistema no permite guardar "
                    "directamente como .exe\nPor favor, cambie su nombre a \"" + EbookCommandFileName(exeName) +
                    "\" manualmente, con el Explorador de archivos de Windows y un doble clic lento");
    }
    platform::openDocument(folder);
}
