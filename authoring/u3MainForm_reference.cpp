// The main window's answer to a code panel's reference request: a picture
// through the picture dialog, a page, file or object through the link
// target dialog.
#include "authoring/u3MainForm.h"

#include "authoring/uCommandGroup.h"
#include "book/uNXHoggetto.h"
#include "book/uNXHset.h"
#include "foundation/uDialogFactories.h"
#include "pageview/uNXHCornice.h"

#include <QDialog>
#include <QVariant>

#include <memory>

void TMainForm::ChooseReference(QObject*, int kind, int32_t& id)
{
    if (m_helpViewer)
        return;
    const bool reminder = SaveReminderAllowed;
    SaveReminderAllowed = false;
    struct TReminderBack {
        bool& allowed;
        bool value;
        ~TReminderBack() { allowed = value; }
    } back{SaveReminderAllowed, reminder};

    if (kind == 21) {
        // "TFimmagini": "Mode" 0 chooses one picture, "PreselectId" the
        // current one; "ChosenObject" the picture, loose or of the book.
        std::unique_ptr<QDialog> pictures = DialogFactories::Create("TFimmagini", this, m_editor);
        if (!pictures)
            return;
        pictures->setWindowTitle(QStringLiteral("Inserisci immagine:"));
        pictures->setProperty("Mode", 0);
        pictures->setProperty("PreselectId", id);
        if (pictures->exec() != QDialog::Accepted)
            return;
        TNXHoggetto* chosen = TCommandGroup::ObjectOf(pictures->property("ChosenObject"));
        if (!chosen)
            return;
        if (!chosen->Registered()) {
            std::unique_ptr<TNXHoggetto> loose(chosen);
            chosen->SetOwner(m_mainNXHset.get());
            chosen->Register(-1);
            if (!chosen->Registered())
                return; // the loose picture is freed
            loose.release(); // the book keeps it
        }
        id = chosen->GetId();
        return;
    }
    if (kind >= 22 && kind <= 24) {
        // "TFCollega" in mode 4: choose a link target; "InitialTarget" the
        // current choice, "ResultObject" the chosen object.
        std::unique_ptr<QDialog> link = DialogFactories::Create("TFCollega", this, m_editor);
        if (!link)
            return;
        link->setProperty("Mode", 4);
        link->setProperty("InitialTarget", TCommandGroup::ObjectValue(id >= 0 ? m_mainNXHset->FindObjectById(id)
                                                                              : nullptr));
        if (link->exec() != QDialog::Accepted)
            return;
        if (TNXHoggetto* chosen = TCommandGroup::ObjectOf(link->property("ResultObject")))
            id = chosen->GetId();
    }
}
