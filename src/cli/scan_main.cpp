// quavette-scan: the Scan command without the window, for large libraries, machines without a
// display and scheduled rescans. Same core code and the same effects on disk as pressing Scan:
// the window program started afterwards shows the result.
#include "catalogue/Catalogue.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "platform/Platform.h"
#include "platform/StopRequest.h"
#include "platform/Subfolders.h"
#include "platform/Terminal.h"
#include "playlist/Playlist.h"
#include "scan/ScanCommand.h"
#include "scan/ScanTexts.h"
#include "scan/TerminalText.h"
#include "settings/FileKinds.h"
#include "settings/IniFile.h"
#include "settings/Options.h"
#include "settings/SettingsFile.h"
#include "tags/TagCache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quavette;

constexpr int kExitOk = 0;
constexpr int kExitIni = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBusy = 3;
constexpr int kExitStopped = 4;

// The manual page is made from this text (man/help2roff.awk): a "Heading:" line at the margin
// opens a section, option lines start with two spaces and a dash.
const char* const kUsage =
    "Usage: quavette-scan [--ini FILE] [--kinds mp3,wav,...] [--paths absolute|relative]\n"
    "                     [--text system|utf8] [--lines plain|extended] FOLDER...\n"
    "Searches the folders for music files, writes a PlayList.m3u into every folder that holds\n"
    "them and makes those folders the list of scanned songs, as the Scan button does.\n"
    "An option's value follows it after a space or after \"=\" (--kinds=mp3,wav).\n"
    "\n"
    "Options:\n"
    "  --ini FILE      settings file (default: the one the window program of this copy uses)\n"
    "  --kinds LIST    kinds to look for, from mp3,wma,wav,mid,midi,kar,voc,snd,flac,ogg,\n"
    "                  oga,opus,m4a,aac,aif,aiff,ape,wv\n"
    "                  (default: the kinds ticked in the settings file)\n"
    "  --paths absolute|relative\n"
    "                  full paths in the playlists, or the file names alone (they keep\n"
    "                  working when the whole tree is moved)\n"
    "  --text system|utf8\n"
    "                  PlayList.m3u in the system's text, or PlayList.m3u8 in UTF-8 instead\n"
    "  --lines plain|extended\n"
    "                  paths alone, or #EXTM3U and an #EXTINF line (length, artist - title)\n"
    "                  before each path, from the files' tags\n"
    "                  (default of these three: the form chosen in the settings file)\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Settings file:\n"
    "  set.ini beside the programs when their folder can be written (a portable copy), else\n"
    "  $XDG_CONFIG_HOME/quavette/set.ini (~/.config/quavette/set.ini when XDG_CONFIG_HOME is\n"
    "  not set). The window program and quavette-scan of one copy use the same file.\n"
    "\n"
    "Exit status:\n"
    "  0 done; 1 the settings file or a playlist could not be written;\n"
    "  2 a mistake on the command line (a FOLDER that is not an existing folder among them),\n"
    "  nothing changed; 3 another scan of the same settings file is running, nothing changed;\n"
    "  4 stopped by Ctrl+C (SIGINT) or SIGTERM after the folder at hand: the folders searched\n"
    "  until then are the list of scanned songs, each with its playlist, and the old playlists\n"
    "  are kept.\n";

// The last line of --help, left out of the manual page: it depends on who runs which copy.
const char* const kInUse = "This copy uses: ";

struct Options {
    enum class Action { Scan, Help, Version };
    Action action = Action::Scan;
    std::string ini;
    std::optional<FileKindTicks> kinds;
    std::optional<bool> relative, utf8, extended;
    std::vector<std::string> folders;
};

int usageError(const std::string& message) {
    std::fprintf(stderr, "quavette-scan: %s\nTry 'quavette-scan --help'.\n", message.c_str());
    return kExitUsage;
}

bool parseKinds(const std::string& list, FileKindTicks& ticked, std::string& bad) {
    ticked.fill(false);
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        std::string word = list.substr(start, comma - start);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
        if (!word.empty()) {
            const auto it = std::find_if(kFileKinds.begin(), kFileKinds.end(),
                                         [&](const FileKind& k) { return k.name == word; });
            if (it == kFileKinds.end()) {
                bad = list.substr(start, comma - start);
                return false;
            }
            ticked[static_cast<std::size_t>(it - kFileKinds.begin())] = true;
        }
        start = comma + 1;
    }
    return true;
}

// `choice` from one of the two words of a form option, or the refusal.
std::string formChoice(std::optional<bool>& choice, const char* option, const char* off, const char* on,
                       const std::string& value) {
    if (value == off) choice = false;
    else if (value == on) choice = true;
    else return std::string("unknown value of ") + option + ": " + value;
    return {};
}

// One row per option: its name, whether a value follows it ("--kinds mp3" or "--kinds=mp3", as
// GNU programs take them), and what it does with the value: empty when taken, else the refusal.
struct OptionRow {
    std::string_view name;
    bool takesValue;
    std::string (*apply)(Options& opt, const std::string& value);
};

const OptionRow kOptionRows[] = {
    {"--ini", true, [](Options& opt, const std::string& value) { return opt.ini = value, std::string(); }},
    {"--kinds", true,
     [](Options& opt, const std::string& value) {
         FileKindTicks ticked{};
         std::string bad;
         if (!parseKinds(value, ticked, bad)) return "unknown kind: " + bad;
         opt.kinds = ticked;
         return std::string();
     }},
    // The playlist form: each takes the default form's word or the other one.
    {"--paths", true, [](Options& opt, const std::string& value) { return formChoice(opt.relative, "--paths", "absolute", "relative", value); }},
    {"--text", true, [](Options& opt, const std::string& value) { return formChoice(opt.utf8, "--text", "system", "utf8", value); }},
    {"--lines", true, [](Options& opt, const std::string& value) { return formChoice(opt.extended, "--lines", "plain", "extended", value); }},
    {"--help", false, [](Options& opt, const std::string&) { return opt.action = Options::Action::Help, std::string(); }},
    {"-h", false, [](Options& opt, const std::string&) { return opt.action = Options::Action::Help, std::string(); }},
    {"--version", false,
     [](Options& opt, const std::string&) { return opt.action = Options::Action::Version, std::string(); }},
};

// Reads the command line into opt, left to right up to the first --help or --version. Returns
// kExitOk, or kExitUsage after saying what was wrong.
int parseCommandLine(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc && opt.action == Options::Action::Scan; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) opt.folders.emplace_back(argv[i]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            opt.folders.push_back(arg);
            continue;
        }
        // Only a long option carries its value after "=": "-h=x" is no option at all.
        const std::size_t eq = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const auto row = std::find_if(std::begin(kOptionRows), std::end(kOptionRows),
                                      [&](const OptionRow& r) { return r.name == name; });
        if (row == std::end(kOptionRows)) return usageError("unknown option: " + arg);
        std::string value;
        if (row->takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            }
            // An empty value is a missing one: "--ini=" must not fall back to the default file.
            if (value.empty()) return usageError(name + " needs a value");
        } else if (eq != std::string::npos) {
            return usageError(name + " takes no value");
        }
        const std::string refusal = row->apply(opt, value);
        if (!refusal.empty()) return usageError(refusal);
    }
    return kExitOk;
}

FileKindTicks storedKinds(const std::string& iniPath) { return ReadKinds(TIniFile(iniPath)); }

// A name as the terminal gets it: folder names are anyone's on a shared disk, and their control
// characters (escape sequences among them) would be taken as commands by the terminal.
std::string Printable(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
        } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // U+0080-U+009F: a UTF-8 terminal takes these as controls too (U+009B opens a
            // command like ESC [ does).
            out.push_back('?');
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Progress on a terminal: one line, overwritten in place at most a few times a second, never
// wider than the terminal (a line that wraps leaves its first rows behind at every update).
class Progress {
public:
    explicit Progress(bool enabled) : enabled_(enabled), last_(Clock::now()) {}
    bool enabled() const { return enabled_; }
    void folder(const ScanCommand& scan, const std::string& current) {
        if (!enabled_) return;
        const auto now = Clock::now();
        // The first folder is shown at once; a short scan then still shows what it is doing.
        if (shownColumns_ > 0 && now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        // The same words as the summary's, for the same counts; shorter forms for a narrow
        // terminal.
        const std::string folders = std::to_string(scan.FoldersSearched()), files = std::to_string(scan.FilesSeen()),
                          playlists = std::to_string(scan.PlaylistsWritten());
        counts_[0] = folders + " folders searched, " + files + " music files, " + playlists + " playlists written";
        counts_[1] = folders + " searched, " + files + " files, " + playlists + " playlists";
        counts_[2] = folders + " searched, " + files + " files, " + playlists + " written";
        current_ = Printable(current);
        draw();
    }
    // The terminal's size changed: the line is drawn again at the new width.
    void redraw() {
        if (enabled_ && shownColumns_ > 0) draw();
    }
    void clear() {
        if (shownColumns_ == 0) return;
        const std::string out = erased();
        std::fwrite(out.data(), 1, out.size(), stderr);
        shownColumns_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Where the width is unknown (not asked of a terminal), the line keeps to the narrowest
    // usual one.
    static std::size_t width() {
        const int columns = platform::StderrColumns();
        return columns > 0 ? static_cast<std::size_t>(columns) : 80;
    }

    // Erases the line on screen and leaves the cursor where it began. Most terminals wrap their
    // lines anew when narrowed, so a line that was drawn wider than the terminal is now may stand
    // on several rows, the cursor on the last of them. Row by row: a terminal may keep what an
    // erase of the whole screen from its first row takes away (tmux's scroll-on-clear), and the
    // line then piles up in its history.
    std::string erased() const {
        const std::size_t rowsAbove = shownColumns_ > 0 ? (shownColumns_ - 1) / width() : 0;
        const std::string up = "\033[" + std::to_string(rowsAbove) + "A";
        std::string out = "\r";
        if (rowsAbove > 0) out += up;
        for (std::size_t row = 0; row < rowsAbove; ++row) out += "\033[K\033[B";
        out += "\033[K";
        if (rowsAbove > 0) out += up;
        return out;
    }

    void draw() {
        // One column to spare: a line reaching the last column makes some terminals wrap at once.
        const std::size_t room = std::max<std::size_t>(width(), 2) - 1;
        // The counts first, then as much of the folder's end as fits (its start is the same for
        // every folder of a root), but at least a few of its letters; else the counts alone.
        constexpr std::string_view kGap = "  ", kCut = "...";
        constexpr std::size_t kFewest = 12;
        std::string line;
        for (const std::string& counts : counts_) {
            const std::size_t used = TerminalColumns(counts) + kGap.size();
            if (used + TerminalColumns(current_) <= room) {
                line = counts + std::string(kGap) + current_;
            } else if (used + kCut.size() + kFewest <= room) {
                line = counts + std::string(kGap) + std::string(kCut) +
                       std::string(TrailingColumns(current_, room - used - kCut.size()));
            } else {
                continue;
            }
            break;
        }
        if (line.empty()) {
            const auto fits = std::find_if(std::begin(counts_), std::end(counts_),
                                           [&](const std::string& c) { return TerminalColumns(c) <= room; });
            if (fits != std::end(counts_)) {
                line = *fits;
            } else {
                // As many whole counts of the shortest form as fit: a count cut off in the middle
                // of its word would read as another.
                const std::string& shortest = counts_[std::size(counts_) - 1];
                for (std::size_t end = shortest.find(", "); end != std::string::npos; end = shortest.find(", ", end + 2)) {
                    if (TerminalColumns(shortest.substr(0, end)) > room) break;
                    line = shortest.substr(0, end);
                }
                if (line.empty()) line = LeadingColumns(shortest, room);
            }
        }
        const std::string out = erased() + line;
        // One write: stderr is unbuffered, and a line in pieces may be seen half drawn.
        std::fwrite(out.data(), 1, out.size(), stderr);
        shownColumns_ = TerminalColumns(line);
    }

    bool enabled_;
    Clock::time_point last_;
    std::string counts_[3], current_;
    std::size_t shownColumns_ = 0;  // of the line on screen; 0 when none is
};

}  // namespace

int main(int argc, char** argv) {
    // One scan and out: what the scan frees is worth more kept than given back. (The window,
    // which runs for days, leaves the allocator as it is.)
    platform::KeepFreedMemory();
    Options opt;
    if (const int status = parseCommandLine(argc, argv, opt); status != kExitOk) return status;
    if (opt.action == Options::Action::Help) {
        std::printf("%s\n%s%s\n", kUsage, kInUse, Printable(SettingsFileInUse()).c_str());
        return kExitOk;
    }
    if (opt.action == Options::Action::Version) {
        std::puts("quavette-scan (Quavette v1.0)");
        return kExitOk;
    }
    const bool defaultIni = opt.ini.empty();
    if (defaultIni) opt.ini = SettingsFileInUse();
    // A mistyped root would scan nothing and still replace the whole last scan.
    for (const std::string& f : opt.folders) {
        if (!platform::IsFolder(f)) {
            std::fprintf(stderr, "quavette-scan: not an existing folder: %s\n", Printable(f).c_str());
            return kExitUsage;
        }
    }

    platform::HoldStopRequests();
    try {
        TaskQueueHandOver handOver;
        TFileFinder finder(handOver);
        Catalogue catalogue;
        // Before the scan, which uses it, so that it goes after it and writes what it learnt.
        TagCache tags(DefaultTagCacheFile());
        ScanCommand scan(catalogue, opt.ini, finder, CachedPlaylistWriter());
        // An installed copy's first run: the user's configuration folder may not exist yet, and
        // the lock and the settings go there.
        if (defaultIni) PrepareSettingsFolder(opt.ini);
        if (scan.Reserve() == ScanCommand::Outcome::Busy) {
            std::fprintf(stderr, "quavette-scan: another scan of %s is running; nothing was changed\n",
                         Printable(opt.ini).c_str());
            return kExitBusy;
        }
        {
            // Only which folders the sides hold matters here: the old Scanned entries go at the
            // press, and no title is shown.
            TIniFile ini(opt.ini);
            catalogue.loadFolders(ini);
        }
        // On the terminal only, and not while the output is piped on (to a pager, perhaps, on
        // the same terminal).
        Progress progress(platform::StderrIsTerminal() && !platform::StdoutIsPipe());
        scan.OnEntryAdded = [&](std::size_t i) { progress.folder(scan, catalogue.entries(Side::Scanned)[i].folder); };
        bool finished = false;
        std::exception_ptr error;
        scan.Connect(handOver, [&](std::exception_ptr e) {
            finished = true;
            error = e;
        });
        // Folders are kept as the user typed them, as the window keeps its folder list, but a
        // trailing separator is dropped because the scan appends one of its own.
        // A drive root ("C:\") keeps its separator: "C:" alone means that drive's current folder.
        for (std::string& f : opt.folders)
            while (f.size() > 1 && f.back() == platform::kSeparator && !(f.size() == 3 && f[1] == ':')) f.pop_back();
        const auto patterns = PatternsOf(opt.kinds ? *opt.kinds : storedKinds(opt.ini));
        // Unlike the button, a mistyped command line changes nothing: the refusals come before
        // the old scanned playlists are deleted.
        if (opt.folders.empty()) return usageError(ScanRefusalText(ScanCommand::Outcome::NoLocation));
        if (patterns.empty()) return usageError(ScanRefusalText(ScanCommand::Outcome::NoKinds));
        PlaylistForm form = ReadPlaylistForm(TIniFile(opt.ini));
        if (opt.relative) form.relative = *opt.relative;
        if (opt.utf8) form.utf8 = *opt.utf8;
        if (opt.extended) form.extended = *opt.extended;
        scan.SetPlaylistForm(form, tags.Helpers());
        switch (scan.Prepare(patterns, opt.folders)) {
        case ScanCommand::Outcome::Ready:
            break;
        case ScanCommand::Outcome::NoKinds:
            return usageError(ScanRefusalText(ScanCommand::Outcome::NoKinds));
        case ScanCommand::Outcome::Busy:  // not after Reserve: the lock stays ours
            return kExitBusy;
        case ScanCommand::Outcome::NoLocation:
            return usageError(ScanRefusalText(ScanCommand::Outcome::NoLocation));
        }
        scan.Start();
        // Ctrl+C and SIGTERM stop the scan the way the window's Cancel does.
        platform::StopWatch stopWatch([&handOver] { handOver.Wake(); });
        std::atomic<bool> resized{false};
        std::optional<platform::ResizeWatch> resizeWatch;
        if (progress.enabled()) resizeWatch.emplace([&] {
            resized.store(true);
            handOver.Wake();
        });
        const auto stopAsked = [&] { return platform::StopRequested() && !scan.Cancelled(); };
        for (;;) {
            handOver.ServeUntil([&] { return finished || stopAsked() || resized.load(); });
            if (resized.exchange(false)) progress.redraw();
            if (finished) break;
            if (stopAsked()) scan.Cancel();
        }
        resizeWatch.reset();
        progress.clear();
        for (const SkippedItem& s : scan.Skipped())
            if (ReportedApart(s)) std::fprintf(stderr, "quavette-scan: %s\n", SkippedItemText(s, Printable).c_str());
        std::printf("%s\n", ScanSummaryText(scan.FoldersSearched(), scan.FilesSeen(), scan.PlaylistsWritten(), scan.Skipped())
                               .c_str());
        if (error) std::rethrow_exception(error);
        FlushAllIniFiles();
        if (scan.Cancelled()) {
            std::printf("%s\n", ScanEndText(true, scan.PlaylistsWritten()).c_str());
            return kExitStopped;
        }
    } catch (const EIniWriteError& e) {
        std::fprintf(stderr, "quavette-scan: %s\n", e.what());
        return kExitIni;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quavette-scan: %s\n", e.what());
        return kExitIni;
    }
    return kExitOk;
}
