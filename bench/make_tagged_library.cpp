// Makes a music library with real tags for the extended-lines rows of the performance suite:
// the folder shape of library_gen.h (artists holding albums, some albums in CD folders, covers
// and notes beside the music), every track a small MP3 (MPEG-2 layer III, 16 kHz, 8 kbit/s,
// silent frames of 36 bytes: about 1 KB per second) of 1 to 4 seconds whose artist and title
// TagLib writes into an ID3v2 tag. Some albums come without tags, and some files are broken (a
// few bytes that hold no frame), as a real library has them. Deterministic; nothing downloaded.
//
//   make_tagged_library DIR ALBUMS
//
// DIR must not exist yet. Prints "<folders> folders, <files> files, <music> music files,
// <tagged> tagged".
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// One silent frame: MPEG-2, layer III, no CRC; 8 kbit/s, 16 kHz, mono. 72 * 8000 / 16000 = 36
// bytes, 576 samples (36 ms); all-zero side information and main data decode as silence.
std::string SilentFrames(int seconds) {
    std::string frame(36, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xF3';
    frame[2] = '\x18';
    frame[3] = '\xC0';
    const int frames = seconds * 16000 / 576 + 1;
    std::string out;
    out.reserve(static_cast<std::size_t>(frames) * frame.size());
    for (int i = 0; i < frames; ++i) out += frame;
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

bool Tag(const std::string& path, const std::string& artist, const std::string& title) {
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid()) return false;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    tag->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
    tag->setAlbum(TagLib::String("An Album", TagLib::String::UTF8));
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: make_tagged_library DIR ALBUMS\n");
        return 2;
    }
    const std::string root = argv[1];
    const int albums = std::atoi(argv[2]);
    if (std::filesystem::exists(root)) {
        std::fprintf(stderr, "make_tagged_library: %s exists already\n", root.c_str());
        return 2;
    }
    constexpr int kAlbumsPerArtist = 6;
    static const char* const kExtras[] = {"cover.jpg", "Folder.JPG", "album.nfo", "notes.txt", "rip.log", "album.cue"};
    static const char* const kWords[] = {"Blue", "Night", "River", "Gold", "Silent", "Morning", "Fire", "Glass",
                                         "Song", "Road", "Heart", "Rain", "Stone", "Light", "Dream", "Winter"};
    const std::string frames[] = {SilentFrames(1), SilentFrames(2), SilentFrames(3), SilentFrames(4)};
    std::mt19937 rng(2026);
    long folders = 1, files = 0, music = 0, tagged = 0;
    std::filesystem::create_directories(root);
    std::string artistDir, artist;
    for (int a = 0; a < albums; ++a) {
        if (a % kAlbumsPerArtist == 0) {
            artist = std::string("The ") + kWords[rng() % 16] + " " + kWords[rng() % 16] + "s " +
                     std::to_string(a / kAlbumsPerArtist + 1);
            artistDir = root + "/" + artist;
            std::filesystem::create_directory(artistDir);
            ++folders;
        }
        const std::string album = artistDir + "/Album " + std::to_string(a + 1);
        std::filesystem::create_directory(album);
        ++folders;
        // One album in twenty was ripped without tags; one in fifty holds a broken file.
        const bool withTags = a % 20 != 7;
        const bool broken = a % 50 == 3;
        const int discs = rng() % 8 == 0 ? 2 : 1;
        for (int d = 1; d <= discs; ++d) {
            std::string dir = album;
            if (discs > 1) {
                dir += "/CD" + std::to_string(d);
                std::filesystem::create_directory(dir);
                ++folders;
            }
            const int tracks = 8 + static_cast<int>(rng() % 10);
            for (int t = 1; t <= tracks; ++t) {
                const std::string title = std::string(kWords[rng() % 16]) + " " + kWords[rng() % 16];
                char name[96];
                std::snprintf(name, sizeof name, "/%02d - %s.mp3", t, title.c_str());
                const std::string path = dir + name;
                if (broken && t == 1) {
                    if (!WriteFile(path, "\x07\x07\x07\x07")) return 1;
                } else {
                    if (!WriteFile(path, frames[rng() % 4])) return 1;
                    if (withTags) {
                        if (!Tag(path, artist, title)) {
                            std::fprintf(stderr, "make_tagged_library: TagLib cannot tag %s\n", path.c_str());
                            return 1;
                        }
                        ++tagged;
                    }
                }
                ++files;
                ++music;
            }
        }
        const int extras = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < extras; ++e) {
            if (!WriteFile(album + "/" + kExtras[(a + e) % 6], "q")) return 1;
            ++files;
        }
    }
    std::printf("%ld folders, %ld files, %ld music files, %ld tagged\n", folders, files, music, tagged);
    return 0;
}
