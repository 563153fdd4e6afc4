// The floor a scan is measured against: what any program must do to write one playlist per
// music folder, and nothing more. One readdir pass per folder (the entry types come from the
// listing itself, no stat unless the file system leaves the type out), the music files kept by
// their extension with letter case ignored, and one plain write of PlayList.m3u per folder that
// holds any (full paths, CR LF, in name order). No settings file, no catalogue, no threads.
//
//   scan_reference FOLDER...
//
// Prints "<folders> folders, <files> music files, <playlists> playlists" at the end.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kExtensions[] = {".mp3", ".wma", ".wav", ".mid", ".midi", ".kar", ".voc", ".snd"};

bool IsMusic(std::string_view name) {
    for (std::string_view ext : kExtensions) {
        if (name.size() <= ext.size()) continue;
        const std::string_view tail = name.substr(name.size() - ext.size());
        if (std::equal(tail.begin(), tail.end(), ext.begin(),
                       [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; }))
            return true;
    }
    return false;
}

struct Totals {
    long folders = 0;
    long files = 0;
    long playlists = 0;
};

void WritePlaylist(const std::string& dir, std::vector<std::string>& names, Totals& totals) {
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) {
        text += dir;
        text += n;
        text += "\r\n";
    }
    const std::string path = dir + "PlayList.m3u";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) ++totals.playlists;
    ::close(fd);
}

void Walk(const std::string& root, Totals& totals) {
    std::vector<std::string> pending{root.ends_with('/') ? root : root + "/"};
    std::vector<std::string> music;
    while (!pending.empty()) {
        const std::string dir = std::move(pending.back());
        pending.pop_back();
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        ++totals.folders;
        music.clear();
        while (const dirent* e = ::readdir(d)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                pending.push_back(dir + name + "/");
            } else if (type == DT_REG && IsMusic(name)) {
                music.emplace_back(name);
            }
        }
        ::closedir(d);
        if (!music.empty()) {
            totals.files += static_cast<long>(music.size());
            WritePlaylist(dir, music, totals);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_reference FOLDER...\n");
        return 2;
    }
    Totals totals;
    for (int i = 1; i < argc; ++i) Walk(argv[i], totals);
    std::printf("%ld folders, %ld music files, %ld playlists\n", totals.folders, totals.files, totals.playlists);
    return 0;
}
