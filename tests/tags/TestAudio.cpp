/*
 * Writes an 8 kHz, mono, 8-bit PCM WAV holding a square wave, then tags it through TagLib if
 * asked. The inner block closes the stream before TagLib opens the file, so TagLib sees the whole
 * file. Any failure to write, open or save throws std::runtime_error.
 */
#include "tags/TestAudio.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace quavette {

namespace {

// Least significant byte first: 0x1F40 in 4 bytes puts 40 1F 00 00.
void Le(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

void MakeTaggedWav(const std::string& path, int seconds, const std::string& artist, const std::string& title) {
    constexpr std::uint32_t kRate = 8000;
    const std::uint32_t samples = kRate * static_cast<std::uint32_t>(seconds);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "RIFF";
        // Counts everything after this field: 4 + 24 + 8 header bytes, then one byte per sample.
        Le(out, 36 + samples, 4);
        out << "WAVEfmt ";
        Le(out, 16, 4);
        Le(out, 1, 2);      // PCM
        Le(out, 1, 2);      // mono
        Le(out, kRate, 4);
        Le(out, kRate, 4);  // bytes per second
        Le(out, 1, 2);      // block
        Le(out, 8, 2);      // bits
        out << "data";
        Le(out, samples, 4);
        // Alternates 88 and 168 every 9 samples.
        for (std::uint32_t i = 0; i < samples; ++i) out.put(static_cast<char>(128 + ((i / 9) % 2 ? 40 : -40)));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    if (artist.empty() && title.empty()) return;
    TagLib::FileRef file(path.c_str());
    if (file.isNull() || !file.tag()) throw std::runtime_error("TagLib cannot open " + path);
    file.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    if (!file.save()) throw std::runtime_error("TagLib cannot save " + path);
}

}  // namespace quavette
