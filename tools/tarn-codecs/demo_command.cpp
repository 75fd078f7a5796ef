// `tarn-codecs demo`: runs every registered demo step in order (see command.h).

#include <algorithm>
#include <cstdio>

#include <QDir>

#include "tarn-codecs/command.h"

namespace tarntool {
namespace {

std::vector<DemoStep>& stepRegistry()
{
    // A function-local static is built on first use, so registrations made from other files'
    // static objects work whatever their initialisation order.
    static std::vector<DemoStep> steps;
    return steps;
}

int runDemo(const Arguments& args)
{
    DemoContext context;
    // Arguments are read as option/value pairs. Unknown option names are ignored, but an odd
    // argument count fails below.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--samples")
            context.samplesDir = args[i + 1];
        else if (args[i] == "--out")
            context.outDir = args[i + 1];
    }
    if (context.samplesDir.empty() || context.outDir.empty() || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: tarn-codecs demo --samples DIR --out DIR\n");
        return 2;
    }
    if (!QDir().mkpath(QString::fromStdString(context.outDir))) {
        std::fprintf(stderr, "demo: cannot create %s\n", context.outDir.c_str());
        return 1;
    }
    int failed = 0;
    // Every step runs even after an earlier one fails. stdout is flushed after each title and each
    // step, so the step's output lines up with anything written to stderr.
    for (const auto& step : demoSteps()) {
        std::printf("== %s ==\n", step.title.c_str());
        std::fflush(stdout);
        if (!step.run(context)) {
            std::printf("   step failed\n");
            ++failed;
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("demo: %d step(s) failed, output files in %s\n", failed, context.outDir.c_str());
    return failed == 0 ? 0 : 1;
}

CommandRegistration registration("demo", "demo --samples DIR --out DIR  show the library's work on sample media",
                                  runDemo);

}  // namespace

DemoStepRegistration::DemoStepRegistration(int order, std::string title, DemoStepFunction run)
{
    stepRegistry().push_back(DemoStep{order, std::move(title), std::move(run)});
}

std::vector<DemoStep> demoSteps()
{
    // Sorts a copy of the registry; stable_sort keeps steps with equal orders in registration
    // order.
    std::vector<DemoStep> steps = stepRegistry();
    std::stable_sort(steps.begin(), steps.end(),
                     [](const DemoStep& a, const DemoStep& b) { return a.order < b.order; });
    return steps;
}

}  // namespace tarntool
