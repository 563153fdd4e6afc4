// The settings file at catalogue sizes: loading three sides, single edits, the full rewrite of
// Delete selected, and a scan appending one folder and one title per found folder. Each case
// runs at 1,000 and 10,000 entries per side; the per-item figure should stay flat as it grows.
#include "settings/IniFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quavette::TIniFile;

namespace {

struct Side {
    const char* folders;
    const char* titles;
};
constexpr Side kSides[] = {{"list2", "edit1"}, {"list3", "edit2"}, {"Common", "CommonTitles"}};

std::string Folder(const char* side, std::int64_t i) {
    return "/home/user/Music/" + std::string(side) + "/Artist " + std::to_string(i % 97) + "/Album number " +
           std::to_string(i) + "/";
}

std::string Title(std::int64_t i) { return "Album number " + std::to_string(i); }

// A folder of its own holding set.ini with n entries on each of the three sides.
class Workspace {
public:
    explicit Workspace(std::int64_t n) {
        std::string pattern = (fs::temp_directory_path() / "quavette-bench-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        path_ = (dir_ / "set.ini").string();
        std::ofstream out(master(), std::ios::binary);
        out << "[Options]\r\nCaptionLeft=Left side\r\nBackColor=0\r\n";
        for (const Side& side : kSides) {
            out << "[" << side.folders << "]\r\n";
            for (std::int64_t i = 0; i < n; ++i) out << "l" << i << "=" << Folder(side.folders, i) << "\r\n";
            out << "[" << side.titles << "]\r\n";
            for (std::int64_t i = 0; i < n; ++i) out << "l" << i + 1 << "=" << Title(i) << "\r\n";
        }
        out.close();
        Reset();
    }
    ~Workspace() { fs::remove_all(dir_); }

    const std::string& path() const { return path_; }

    // Puts the original file back as a new file, so the store must read it again.
    void Reset() {
        fs::copy_file(master(), dir_ / "next.ini", fs::copy_options::overwrite_existing);
        fs::rename(dir_ / "next.ini", path_);
    }

private:
    fs::path master() const { return dir_ / "master.ini"; }

    fs::path dir_;
    std::string path_;
};

void PerItem(benchmark::State& state, std::int64_t itemsPerIteration) {
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(itemsPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Start-up: the three sides read the way the catalogue does, from a file not yet parsed.
void BM_LoadCatalogue(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    for (auto _ : state) {
        state.PauseTiming();
        ws.Reset();
        state.ResumeTiming();
        TIniFile ini(ws.path());
        for (const Side& side : kSides) {
            std::vector<std::string> folders;
            ini.ReadSectionValues(side.folders, folders);
            quavette::KeepValues(folders);
            for (size_t i = 0; i < folders.size(); ++i) {
                benchmark::DoNotOptimize(ini.ReadString(side.titles, "l" + std::to_string(i + 1), ""));
            }
        }
        ini.Release();
    }
    PerItem(state, 3 * n);
}

// A read of one key from an already parsed file: must not depend on the file's size.
void BM_ReadOneKey(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    TIniFile ini(ws.path());
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.ReadString("CommonTitles", "l" + std::to_string(i % n + 1), ""));
        ++i;
    }
    PerItem(state, 1);
}

// One option written and released: a whole-file rewrite, so this one grows with the file.
void BM_WriteOneOption(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    std::int32_t colour = 0;
    for (auto _ : state) {
        TIniFile ini(ws.path());
        ini.WriteInteger("Options", "BackColor", ++colour);
        ini.Release();
    }
    PerItem(state, 1);
}

// Delete selected: six sections erased and every remaining entry written again, one release.
void BM_RewriteAllSides(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    for (auto _ : state) {
        TIniFile ini(ws.path());
        for (const Side& side : kSides) {
            ini.EraseSection(side.folders);
            ini.EraseSection(side.titles);
        }
        for (const Side& side : kSides) {
            for (std::int64_t i = 0; i < n; ++i) {
                ini.WriteString(side.folders, "l" + std::to_string(i), Folder(side.folders, i));
                ini.WriteString(side.titles, "l" + std::to_string(i + 1), Title(i));
            }
        }
        ini.Release();
    }
    PerItem(state, 3 * n);
}

// A scan finding n folders, next to Left and Right sides of n entries each.
// Each folder released as the scan releases it (within 100 ms), or at once when `now`.
void ScanFolders(const std::string& path, std::int64_t n, bool now = false) {
    for (std::int64_t k = 0; k < n; ++k) {
        TIniFile ini(path);
        ini.WriteString("Common", "l" + std::to_string(k), Folder("scan", k));
        ini.WriteString("CommonTitles", "l" + std::to_string(k + 1), Title(k));
        if (now) {
            ini.Release();
        } else {
            ini.ReleaseWithin(std::chrono::milliseconds(100));
        }
    }
}

void PrepareScan(const std::string& path) {
    TIniFile ini(path);
    ini.EraseSection("Common");
    ini.EraseSection("CommonTitles");
    ini.Release();
}

void BM_ScanInBatch(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    for (auto _ : state) {
        state.PauseTiming();
        PrepareScan(ws.path());
        state.ResumeTiming();
        ScanFolders(ws.path(), n);
        TIniFile(ws.path()).Release();
    }
    PerItem(state, n);
}

// The same scan releasing each folder at once rewrites the file per folder: shown for contrast only.
void BM_ScanWithoutBatch(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    Workspace ws(n);
    for (auto _ : state) {
        state.PauseTiming();
        PrepareScan(ws.path());
        state.ResumeTiming();
        ScanFolders(ws.path(), n, true);
    }
    PerItem(state, n);
}

}  // namespace

BENCHMARK(BM_LoadCatalogue)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOneKey)->Arg(1000)->Arg(10000)->UseRealTime();
BENCHMARK(BM_WriteOneOption)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RewriteAllSides)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanInBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWithoutBatch)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
