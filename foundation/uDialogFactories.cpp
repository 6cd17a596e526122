#include "foundation/uDialogFactories.h"

#include <QDialog>
#include <map>

namespace {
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

std::unique_ptr<QDialog> Create(const std::string& name, QWidget* parent, QObject* view)
{
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second(parent, view);
}

} // namespace DialogFactories
