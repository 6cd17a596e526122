#include "authoring/uPluginLink.h"

#include "foundation/u3Utils_settings.h"
#include "platform/QtText.h"

#include <QProcess>
#include <QString>

std::string PluginLinkKey(const std::string& pluginId)
{
    return "\\SOFTWARE\\BM\\vorta\\PluginLink\\" + pluginId + "\\";
}

namespace {

std::string PluginLinkValue(const std::string& pluginId, const char* name)
{
    const std::string value = ReadRegString(PluginLinkKey(pluginId), name);
    return value == "notfound" ? std::string() : value;
}

} // namespace

TPluginLinkRun PluginLinkRun(const std::string& pluginId, const std::string& pageFile)
{
    TPluginLinkRun run;
    run.program = PluginLinkValue(pluginId, "effectPath");
    if (run.program.empty())
        return run;
    std::string file = pageFile;
    for (char& c : file)
        if (c == '/')
            c = '\\';
    run.arguments.push_back("/html=" + file);
    run.arguments.push_back(pluginId);
    const std::string fixed = PluginLinkValue(pluginId, "effectPars");
    for (const QString& part : QProcess::splitCommand(QString::fromStdString(fixed)))
        run.arguments.push_back(part.toStdString());
    return run;
}

bool IsDebugPlugin(const std::string& program) { return tome::text::asciiLower(program) == "debug"; }

std::string DebugPluginText(const TPluginLinkRun& run)
{
    std::string text = run.program + " | ";
    for (size_t i = 0; i < run.arguments.size(); ++i)
        text += (i ? "\n" : "") + run.arguments[i];
    return text;
}
