// Makes one generated music library for the performance suite (see library_gen.h for its shape).
//
//   make_library DIR ALBUMS
//
// DIR must not exist yet. Prints "<folders> folders, <files> files, <music> music files".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library_gen.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: make_library DIR ALBUMS\n");
        return 2;
    }
    const std::string root = argv[1];
    if (std::filesystem::exists(root)) {
        std::fprintf(stderr, "make_library: %s exists already\n", root.c_str());
        return 2;
    }
    quavette::bench::LibraryShape shape;
    shape.albums = std::atoi(argv[2]);
    const quavette::bench::LibraryCounts counts = quavette::bench::GenerateLibrary(root, shape);
    std::printf("%ld folders, %ld files, %ld music files\n", counts.folders, counts.files, counts.musicFiles);
    return 0;
}
