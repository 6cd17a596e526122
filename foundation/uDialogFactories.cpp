#include "foundation/uDialogFactories.h"

#include <QDialog>
#include <QEvent>
#include <QWindow>
#include <map>

namespace {

// Each time the dialog is shown it is at least as large as its controls
// need, whatever size it asked for itself. Its window in the window system
// was made before that size was settled (at the size a new widget has):
// it takes the settled size at once, so that events processed while the
// dialog prepares its first showing cannot give it the old size back.
class TOpeningSize : public QObject {
public:
    static constexpr const char* kName = "OpeningSize";
    explicit TOpeningSize(QDialog* dialog) : QObject(dialog), m_dialog(dialog) { setObjectName(kName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            const QSize wanted = m_dialog->size().expandedTo(m_dialog->minimumSizeHint());
            if (wanted != m_dialog->size())
                m_dialog->resize(wanted);
            if (QWindow* window = m_dialog->windowHandle(); window && window->size() != m_dialog->size())
                window->resize(m_dialog->size());
        }
        return false;
    }

private:
    QDialog* m_dialog;
};

std::map<std::string, DialogFactories::TFactory>& Table()
{
    static std::map<std::string, DialogFactories::TFactory> table;
    return table;
}
} // namespace

namespace DialogFactories {

void Register(const std::string& name, TFactory factory) { Table()[name] = std::move(factory); }

bool Registered(const std::string& name) { return Table().count(name) != 0; }

void Unregister(const std::string& name) { Table().erase(name); }

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& entry : Table())
        names.push_back(entry.first);
    return names;
}

std::unique_ptr<QDialog> Create(const std::string& name, QWidget* parent, QObject* view)
{
    auto it = Table().find(name);
    if (it == Table().end())
        return nullptr;
    std::unique_ptr<QDialog> dialog = it->second(parent, view);
    if (dialog)
        KeepOpeningSize(*dialog);
    return dialog;
}

void KeepOpeningSize(QDialog& dialog)
{
    if (!dialog.findChild<QObject*>(TOpeningSize::kName, Qt::FindDirectChildrenOnly))
        dialog.installEventFilter(new TOpeningSize(&dialog));
}

} // namespace DialogFactories
