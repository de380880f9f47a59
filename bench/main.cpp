// toys_bench: the register's benchmarks, run headless on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
//
//   toys_bench [benchmark flags] [--bench-dir=FOLDER]
//   toys_bench --write-register=LINES FILE     writes the benchmark's register as a record file
//   toys_bench --memory-probe=program|floor|STEPS FILE [OTHER]
//
// See bench/README.md.

#include "BenchSupport.hpp"
#include "GoalReport.hpp"
#include "MemoryProbe.hpp"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::optional<QString> benchFolder;
    std::optional<QString> probeMode;
    std::optional<qsizetype> registerLines;
    QString fileName;
    // A memory probe's second register, which its second load reads.
    QString otherFileName;
    bool plainConsole = true; // no --benchmark_format other than console
};

// Takes this program's own flags out of argv, leaving Qt's and the benchmark library's.
std::optional<Options> takeOwnFlags(int& argc, char** argv) {
    Options options;
    std::vector<char*> rest{argv[0]};
    const auto valueOf = [](std::string_view arg, std::string_view flag) {
        return QString::fromLocal8Bit(arg.substr(flag.size()).data());
    };
    bool wantsFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--bench-dir=")) {
            options.benchFolder = valueOf(arg, "--bench-dir=");
        } else if (arg.starts_with("--memory-probe=")) {
            options.probeMode = valueOf(arg, "--memory-probe=");
            wantsFile = true;
        } else if (arg.starts_with("--write-register=")) {
            bool ok = false;
            options.registerLines = valueOf(arg, "--write-register=").toLongLong(&ok);
            if (!ok || *options.registerLines < 0) {
                return std::nullopt;
            }
            wantsFile = true;
        } else if (wantsFile && options.fileName.isEmpty() && !arg.starts_with("-")) {
            options.fileName = QString::fromLocal8Bit(argv[i]);
        } else if (options.probeMode && options.otherFileName.isEmpty() && !arg.starts_with("-")) {
            options.otherFileName = QString::fromLocal8Bit(argv[i]);
        } else {
            if (arg.starts_with("--benchmark_format=") && arg != "--benchmark_format=console") {
                options.plainConsole = false;
            }
            rest.push_back(argv[i]);
        }
    }
    if (wantsFile && options.fileName.isEmpty()) {
        return std::nullopt;
    }
    argc = static_cast<int>(rest.size());
    std::copy(rest.begin(), rest.end(), argv);
    argv[argc] = nullptr;
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<Options> options = takeOwnFlags(argc, argv);
    if (!options) {
        std::cerr << "usage: " << argv[0]
                  << " [benchmark flags] [--bench-dir=FOLDER]\n"
                     "       "
                  << argv[0]
                  << " --write-register=LINES FILE\n"
                     "       "
                  << argv[0] << " --memory-probe=program|floor|STEPS FILE [OTHER]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    try {
        if (options->registerLines) {
            bench::writeWholeFile(options->fileName,
                                  bench::recordFileBytes(*options->registerLines, 1));
            return 0;
        }
        QApplication application(argc, argv);
        if (options->probeMode) {
            return bench::runMemoryProbe(*options->probeMode, options->fileName,
                                         options->otherFileName);
        }
        if (options->benchFolder) {
            bench::setBaseFolder(*options->benchFolder);
        }
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
            return 2;
        }
        std::cerr << "files in " << bench::fileFolder().toStdString() << std::endl;
        if (options->plainConsole) {
            bench::GoalReporter reporter(::isatty(STDOUT_FILENO) != 0
                                             ? benchmark::ConsoleReporter::OO_Color
                                             : benchmark::ConsoleReporter::OO_None);
            benchmark::RunSpecifiedBenchmarks(&reporter);
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        benchmark::Shutdown();
        bench::removeFileFolder();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        bench::removeFileFolder();
        return 1;
    }
}
