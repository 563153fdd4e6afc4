// Writes a set.ini holding a catalogue of the given size, for the window program's start-up and
// Delete selected measurements.
//
//   make_catalogue INI LEFT RIGHT SCANNED [FOLDERS]
//
// Each side gets that many entries, every one a folder of its own (FOLDERS/<side>/Artist <a>/
// Album <n>/) with a title of its own. With FOLDERS given, each folder is made and given a
// PlayList.m3u, so that Delete selected has real playlists to delete; without it the folders
// are only named. The eight file kinds are ticked, as a user who scans everything has them.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "library_gen.h"

namespace {

struct SideNames {
    const char* name;
    const char* folders;
    const char* titles;
};
constexpr SideNames kSides[] = {{"left", "list2", "edit1"}, {"right", "list3", "edit2"}, {"scanned", "Common", "CommonTitles"}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make_catalogue INI LEFT RIGHT SCANNED [FOLDERS]\n");
        return 2;
    }
    const long counts[3] = {std::atol(argv[2]), std::atol(argv[3]), std::atol(argv[4])};
    const std::string base = argc == 6 ? std::string(argv[5]) : std::string("/srv/music");
    const bool make = argc == 6;
    if (make) ::mkdir(base.c_str(), 0755);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "[Options]\r\nMP3=1\r\nWMA=1\r\nWAV=1\r\nMID=1\r\nMIDI=1\r\nKAR=1\r\nVOC=1\r\nSND=1\r\n";
    for (int s = 0; s < 3; ++s) {
        std::string folders, titles;
        folders.append("[").append(kSides[s].folders).append("]\r\n");
        titles.append("[").append(kSides[s].titles).append("]\r\n");
        const std::string sideDir = base + "/" + kSides[s].name;
        if (make && counts[s] > 0) ::mkdir(sideDir.c_str(), 0755);
        for (long i = 0; i < counts[s]; ++i) {
            std::string artist = sideDir;
            artist.append("/Artist ").append(std::to_string(i / 10 + 1));
            std::string title = "Album ";
            title.append(std::to_string(i + 1));
            std::string folder = artist;
            folder.append("/").append(title).append("/");
            if (make) {
                if (i % 10 == 0) ::mkdir(artist.c_str(), 0755);
                ::mkdir(folder.c_str(), 0755);
                quavette::bench::Touch(folder + "PlayList.m3u");
            }
            folders.append("l").append(std::to_string(i)).append("=").append(folder).append("\r\n");
            titles.append("l").append(std::to_string(i + 1)).append("=").append(title).append("\r\n");
        }
        out << folders << titles;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_catalogue: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
