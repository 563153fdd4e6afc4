// Walk throughput of the file finder against find(1) over the same generated library, in the
// same invocation, then the ratio of their median times.
//
//   bench_finder [--library=DIR] [--albums=N] [Google Benchmark flags]
//
// The library is generated into DIR (default $TMPDIR/quavette-bench-library) unless a library
// of the same shape is already there. Both walkers use the eight music patterns, letter case
// ignored; the finder runs with no-op handlers, find prints to a pipe that is counted, and each
// run checks that both found the same number of files.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "library_gen.h"

extern char** environ;

namespace {

using namespace quavette;

const std::vector<std::string> kPatterns = {"*.mp3", "*.wma", "*.wav", "*.mid", "*.midi", "*.kar", "*.voc", "*.snd"};

std::string g_library;
long g_expected = 0;

long RunFinder() {
    TaskQueueHandOver handOver;
    TFileFinder finder(handOver);
    finder.SetDirs({g_library});
    finder.SetWildcards(kPatterns);
    finder.SetAttributes({TFileAttribute::faArchive, TFileAttribute::faReadOnly, TFileAttribute::faHidden,
                          TFileAttribute::faSystem, TFileAttribute::faCompressed, TFileAttribute::faOffline,
                          TFileAttribute::faTemporary});
    finder.SetOnFindFile([](TCustomFileFinder&, TFileInfo&) {});
    finder.SetOnScanDirectory([](TCustomFileFinder&, const std::string&) {});
    finder.Start(true);
    return finder.FilesFound();
}

long RunFind() {
    std::vector<std::string> args = {"find", g_library, "-type", "f", "("};
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        if (i) args.push_back("-o");
        args.push_back("-iname");
        args.push_back(kPatterns[i]);
    }
    args.push_back(")");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    long lines = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    }
    ::close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return lines;
}

void BM_Finder(benchmark::State& state) {
    long found = 0;
    for (auto _ : state) found = RunFinder();
    if (found != g_expected) state.SkipWithError("the finder found a different number of files");
    state.counters["files"] = static_cast<double>(found);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Find(benchmark::State& state) {
    long found = 0;
    for (auto _ : state) found = RunFind();
    if (found != g_expected) state.SkipWithError("find found a different number of files");
    state.counters["files"] = static_cast<double>(found);
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps every run's time per iteration so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> times;  // benchmark name -> seconds per iteration
    std::map<std::string, double> medians;             // when only aggregates are reported
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const double perIteration = r.real_accumulated_time / static_cast<double>(r.iterations);
            if (r.run_type == Run::RT_Iteration) {
                times[r.run_name.function_name].push_back(perIteration);
            } else if (r.aggregate_name == "median") {
                medians[r.run_name.function_name] = perIteration;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench::LibraryShape shape;
    const char* tmp = std::getenv("TMPDIR");
    g_library = std::string(tmp && *tmp ? tmp : "/tmp") + "/quavette-bench-library";
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--library=", 10) == 0) {
            g_library = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--albums=", 9) == 0) {
            shape.albums = std::atoi(argv[i] + 9);
        } else {
            rest.push_back(argv[i]);
        }
    }
    // A folder without our marker is somebody's own library: walked as it is, never touched.
    // One with the marker is ours: reused when of the same shape, else made anew.
    namespace fs = std::filesystem;
    const std::string marker = g_library + "/.shape";
    const std::string wanted = std::to_string(shape.albums) + " " + std::to_string(shape.seed);
    const bool exists = fs::exists(g_library);
    const bool ours = fs::exists(marker);
    if (exists && !ours) {
        g_expected = RunFind();
        std::fprintf(stderr, "Walking %s as it is\n", g_library.c_str());
    } else {
        std::string have;
        if (std::ifstream in(marker); in) std::getline(in, have);
        if (have.rfind(wanted + " ", 0) != 0) {
            if (exists) fs::remove_all(g_library);
            std::fprintf(stderr, "Generating %d albums in %s ...\n", shape.albums, g_library.c_str());
            const auto counts = bench::GenerateLibrary(g_library, shape);
            std::ofstream(marker) << wanted << " " << counts.musicFiles << " " << counts.files << " " << counts.folders << "\n";
            have = wanted + " " + std::to_string(counts.musicFiles);
        }
        g_expected = std::atol(have.c_str() + wanted.size() + 1);
    }
    std::fprintf(stderr, "Library %s: %ld music files\n", g_library.c_str(), g_expected);

    // Warm the file system caches for both, so neither pays for the first read.
    RunFind();
    RunFinder();

    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RegisterBenchmark("BM_Finder", BM_Finder)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Find", BM_Find)->UseRealTime()->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto median = [&](const std::string& name) {
        return reporter.medians.count(name) ? reporter.medians[name] : Median(reporter.times[name]);
    };
    const double finder = median("BM_Finder");
    const double find = median("BM_Find");
    if (finder > 0 && find > 0) {
        std::printf("finder %.1f ms, find %.1f ms, finder/find = %.2f (target <= 1.20)\n", finder * 1e3, find * 1e3,
                    finder / find);
    }
    return 0;
}
