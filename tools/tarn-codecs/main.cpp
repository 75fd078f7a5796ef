// tarn-codecs: command-line front of the codec library (decoder information, decoding, encoding).

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "tarn-codecs/command.h"

namespace tarntool {

static std::vector<Command>& registry()
{
    static std::vector<Command> all;
    return all;
}

CommandRegistration::CommandRegistration(std::string name, std::string usage, CommandFunction run)
{
    registry().push_back(Command{std::move(name), std::move(usage), std::move(run)});
}

const std::vector<Command>& commands()
{
    return registry();
}

}  // namespace tarntool

// Quiet by default: Qt's debug, info and warning messages (such as its note that XDG_RUNTIME_DIR is not
// set) are dropped; critical and fatal ones still reach standard error.
static void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Takes "--verbose" options placed before the command name; true when there was one. After the command
// name the arguments are the command's own (`formats --verbose` asks for codec tags).
static bool takeVerbose(int& argc, char** argv)
{
    int first = 1;
    while (first < argc && std::strcmp(argv[first], "--verbose") == 0)
        ++first;
    const bool verbose = first > 1;
    std::memmove(argv + 1, argv + first, static_cast<size_t>(argc - first + 1) * sizeof(char*));
    argc -= first - 1;
    return verbose;
}

static void printUsage()
{
    std::fprintf(stderr, "usage: tarn-codecs [--verbose] COMMAND [ARGS...]\n\n"
                         "--verbose shows Qt's messages and FFmpeg's log (by default only errors)\n\ncommands:\n");
    for (const auto& command : tarntool::commands())
        std::fprintf(stderr, "  %s\n", command.usage.c_str());
}

int main(int argc, char** argv)
{
    if (!takeVerbose(argc, argv)) {
        qInstallMessageHandler(quietQtMessages);
        av_log_set_level(AV_LOG_ERROR);
    }
    // QImage, fonts and painting need a GUI application; no window is ever shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    if (argc < 2) {
        printUsage();
        return 2;
    }
    const std::string name = argv[1];
    for (const auto& command : tarntool::commands()) {
        if (command.name == name)
            return command.run(tarntool::Arguments(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "tarn-codecs: unknown command '%s'\n", name.c_str());
    printUsage();
    return 2;
}
