#pragma once
// Music files with real tags for the tests, made here: a PCM WAV (8 kHz, mono, 8 bits) of a
// whole number of seconds, tagged with TagLib's own writer. Nothing is downloaded.
#include <string>

namespace quavette {

// Writes the file anew; empty artist and title leave the file without tags.
void MakeTaggedWav(const std::string& path, int seconds, const std::string& artist, const std::string& title);

}  // namespace quavette
