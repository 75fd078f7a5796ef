// tarn-codecs: command-line front of the codec library (decoder information, decoding, encoding).

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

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

static void printUsage()
{
    std::fprintf(stderr, "usage: tarn-codecs COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& command : tarntool::commands())
        std::fprintf(stderr, "  %s\n", command.usage.c_str());
}

int main(int argc, char** argv)
{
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
