/*
 * Decides, before the application object exists, whether a window could open, reading the
 * arguments first and the environment second. checkDisplayBeforeStart either ends the program with
 * one line on stderr or installs a handler that stores what Qt reports. displayFound puts the
 * earlier handler back and replays the stored messages in order. The two calls share g_program,
 * g_held and g_previous, so they belong in that order, with the application object made between
 * them.
 */
#include "platform/DisplayCheck.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

bool IsSet(const char* value) { return value && *value; }

std::string NoDisplayLine(const std::string& program)
{
    return program + ": no display found; run it under xvfb-run (xvfb-run " + program +
           "), or without windows with QT_QPA_PLATFORM=offscreen";
}

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || !argv[0])
        return "program";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

// The platform plugin named by "-platform NAME" or "-platform=NAME"; empty
// when none is named.
std::string PlatformArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc && argv[i + 1])
            return argv[i + 1];
        if (std::strncmp(argv[i], "-platform=", 10) == 0)
            return argv[i] + 10;
    }
    return {};
}

// Owns copies of the texts, because QMessageLogContext carries bare pointers that need not outlive
// the handler call.
struct THeldMessage {
    QtMsgType type;
    int line;
    std::string category;
    std::string file;
    std::string function;
    QString text;
};

QtMessageHandler g_previous = nullptr;
std::vector<THeldMessage>* g_held = nullptr;
std::string g_program;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // The toolkit could not reach the display it was given.
        std::fprintf(stderr, "%s\n", NoDisplayLine(g_program).c_str());
        std::fflush(stderr);
        // _Exit skips static destructors and atexit handlers, which should not run while the
        // application object is half made.
        std::_Exit(kNoDisplayExitCode);
    }
    if (!g_held)
        return;
    THeldMessage m{type, context.line, context.category ? context.category : "", context.file ? context.file : "",
                   context.function ? context.function : "", text};
    g_held->push_back(std::move(m));
}

} // namespace

std::string missingDisplayMessage(const std::string& program, int argc, char** argv,
                                  const EnvironmentReader& environment)
{
    // The argument wins over QT_QPA_PLATFORM, as it does in Qt itself.
    std::string plugin = PlatformArgument(argc, argv);
    if (plugin.empty() && IsSet(environment("QT_QPA_PLATFORM")))
        plugin = environment("QT_QPA_PLATFORM");
    const bool x11 = IsSet(environment("DISPLAY"));
    const bool wayland = IsSet(environment("WAYLAND_DISPLAY"));
    bool found = false;
    // Prefixes are compared so that variants count too: "wayland-egl" needs WAYLAND_DISPLAY just
    // as "wayland" does. With no plugin named, either display will do.
    if (plugin.empty())
        found = x11 || wayland;
    else if (plugin.rfind("xcb", 0) == 0)
        found = x11;
    else if (plugin.rfind("wayland", 0) == 0)
        found = wayland;
    else
        found = true; // offscreen, vnc, minimal...: no display needed
    if (found)
        return {};
    return NoDisplayLine(program);
}

void checkDisplayBeforeStart(int argc, char** argv)
{
    g_program = ProgramName(argc, argv);
    const std::string message = missingDisplayMessage(g_program, argc, argv, [](const char* name) {
        return static_cast<const char*>(std::getenv(name));
    });
    if (!message.empty()) {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
        std::exit(kNoDisplayExitCode);
    }
    g_held = new std::vector<THeldMessage>;
    g_previous = qInstallMessageHandler(HoldMessage);
}

void displayFound()
{
    if (!g_held)
        return;
    // The earlier handler must be back before the replay, or qt_message_output would hand each
    // message to HoldMessage again.
    qInstallMessageHandler(g_previous);
    std::vector<THeldMessage>* held = g_held;
    // Cleared so that a second call returns at once.
    g_held = nullptr;
    for (THeldMessage& m : *held) {
        QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                   m.function.empty() ? nullptr : m.function.c_str(),
                                   m.category.empty() ? nullptr : m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    delete held;
}

} // namespace platform
