/*
 * Builds the program and argument list of a plug-in link from the settings stored under the
 * plug-in's id, and leaves debug runs to shared helpers.
 */
#include "authoring/uPluginLink.h"

#include "authoring/uPluginMenus.h"
#include "dialogs/uPluginArguments.h"

std::string PluginLinkKey(const std::string& pluginId)
{
    return "\\SOFTWARE\\BM\\vorta\\PluginLink\\" + pluginId + "\\";
}

namespace {

std::string PluginLinkValue(const std::string& pluginId, const char* name)
{
    return ReadPluginValue("PluginLink\\" + pluginId, name);
}

} // namespace

TPluginLinkRun PluginLinkRun(const std::string& pluginId, const std::string& pageFile)
{
    TPluginLinkRun run;
    run.program = PluginLinkValue(pluginId, "effectPath");
    // Without an effectPath the run goes back with an empty program and no arguments.
    if (run.program.empty())
        return run;
    std::string file = pageFile;
    // C:/a/b.html is passed on as /html=C:\a\b.html.
    for (char& c : file)
        if (c == '/')
            c = '\\';
    run.arguments.push_back("/html=" + file);
    run.arguments.push_back(pluginId);
    for (const std::string& part : PluginArguments(PluginLinkValue(pluginId, "effectPars")))
        run.arguments.push_back(part);
    return run;
}

bool IsDebugPlugin(const std::string& program) { return IsPluginDebugProgram(program); }

std::string DebugPluginText(const TPluginLinkRun& run) { return PluginDebugText(run.program, run.arguments); }
