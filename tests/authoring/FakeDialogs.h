#pragma once
// Dialogs of the factory registry as the tests make them: each records the
// properties it was given and answers as its test says.
#include "foundation/uDialogFactories.h"

#include <QDialog>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace authtest {

// One shown dialog: its name and the properties it had when it was shown.
struct TShownDialog {
    std::string name;
    std::map<std::string, QVariant> given;
    QVariant Given(const char* property) const
    {
        const auto it = given.find(property);
        return it == given.end() ? QVariant() : it->second;
    }
};

inline std::vector<TShownDialog>& ShownDialogs()
{
    static std::vector<TShownDialog> shown;
    return shown;
}

// The answer of a fake: sets its output properties and returns the result.
using TFakeAnswer = std::function<int(QDialog& dialog)>;

class TFakeRegistryDialog : public QDialog {
public:
    TFakeRegistryDialog(std::string name, TFakeAnswer answer, QWidget* parent)
        : QDialog(parent), m_name(std::move(name)), m_answer(std::move(answer))
    {
    }
    int exec() override
    {
        TShownDialog shown{m_name, {}};
        for (const QByteArray& property : dynamicPropertyNames())
            shown.given[property.toStdString()] = this->property(property.constData());
        ShownDialogs().push_back(shown);
        return m_answer ? m_answer(*this) : QDialog::Accepted;
    }

private:
    std::string m_name;
    TFakeAnswer m_answer;
};

inline void RegisterFakeDialog(const std::string& name, TFakeAnswer answer = {})
{
    DialogFactories::Register(name, [name, answer](QWidget* parent, QObject*) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFakeRegistryDialog>(name, answer, parent);
    });
}

// The fakes of a test, taken out of the registry at its end.
class TFakeDialogs {
public:
    void Add(const std::string& name, TFakeAnswer answer = {})
    {
        RegisterFakeDialog(name, std::move(answer));
        m_names.push_back(name);
    }
    ~TFakeDialogs()
    {
        for (const std::string& name : m_names)
            DialogFactories::Unregister(name);
        ShownDialogs().clear();
    }

private:
    std::vector<std::string> m_names;
};

inline int CountShown(const std::string& name)
{
    int n = 0;
    for (const TShownDialog& d : ShownDialogs())
        n += d.name == name;
    return n;
}

} // namespace authtest
