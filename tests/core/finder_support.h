#pragma once
// Helpers shared by the finder's tests: a temporary folder per test, file makers, and a recording
// handler that keeps every report in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "OpenDescriptors.h"

namespace quavette::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "quavette-finder-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

// Makes a file (and its folders) with the given content.
inline std::string MakeFile(const std::string& path, const std::string& content = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string MakeDir(const std::string& path) {
    fs::create_directories(path);
    return path;
}

// Records the finder's reports in order, paths relative to `root` ("" for the root itself).
// OnEndScan runs in a search thread, so everything is kept under a lock.
class Recorder {
public:
    Recorder(IHandOver& handOver, std::string root) : handOver_(handOver), root_(std::move(root)) {}

    void Attach(TFileFinder& f) {
        f.SetOnScanDirectory([this](TCustomFileFinder&, const std::string& dir) { Add("D " + Rel(dir)); });
        f.SetOnFindFile([this](TCustomFileFinder&, TFileInfo& info) {
            std::lock_guard<std::mutex> g(lock_);
            events_.push_back("F " + Rel(info.Name));
            files_.push_back(info);
        });
        f.SetOnEndScan([this](TCustomFileFinder& sender, bool terminated) {
            {
                std::lock_guard<std::mutex> g(lock_);
                events_.push_back(terminated ? "END terminated" : "END");
                ++ends_;
                busyInEnd_ = sender.Busy();
            }
            handOver_.Wake();
        });
    }

    std::string Rel(const std::string& path) const {
        if (path == root_) return "";
        if (path.rfind(root_ + "/", 0) == 0) return path.substr(root_.size() + 1);
        return path;
    }
    void Add(std::string e) {
        std::lock_guard<std::mutex> g(lock_);
        events_.push_back(std::move(e));
    }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    std::vector<TFileInfo> Files() const {
        std::lock_guard<std::mutex> g(lock_);
        return files_;
    }
    int Ends() const {
        std::lock_guard<std::mutex> g(lock_);
        return ends_;
    }
    bool BusyDuringEnd() const {
        std::lock_guard<std::mutex> g(lock_);
        return busyInEnd_;
    }
    // Main thread: serves the hand-over until `count` OnEndScan calls have been recorded.
    void WaitForEnds(int count = 1) {
        handOver_.ServeUntil([&] { return Ends() >= count; });
    }

private:
    IHandOver& handOver_;
    std::string root_;
    mutable std::mutex lock_;
    std::vector<std::string> events_;  // guarded by lock_
    std::vector<TFileInfo> files_;     // guarded by lock_
    int ends_ = 0;                     // guarded by lock_
    bool busyInEnd_ = false;           // guarded by lock_
};

}  // namespace quavette::testing
