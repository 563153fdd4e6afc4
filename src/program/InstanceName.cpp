/*
 * Names a running copy after its settings file and user: the file's path is resolved to one
 * canonical text, hashed twice with FNV-1a, and written as hex behind the cleaned user name.
 */
#include "program/InstanceName.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace quavette {

std::string CanonicalSettingsPath(const std::string& settingsFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(fs::path(settingsFile), ec);
    // A missing file cannot be canonicalised, so its folder is, and the name is put back; if the
    // folder fails too, the path is only normalised as written.
    fs::path path = fs::canonical(file, ec);
    if (ec) {
        const fs::path folder = fs::canonical(file.parent_path(), ec);
        path = ec ? file.lexically_normal() : folder / file.filename();
    }
    std::string text = path.string();
#ifdef _WIN32
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    return text;
}

namespace {
// FNV-1a, 64 bits: the name only has to tell a user's own settings files apart.
std::uint64_t Fnv1a(const std::string& text, std::uint64_t basis) {
    std::uint64_t h = basis;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

void AppendHex(std::string& out, std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    // Sixteen digits, most significant first, zero-padded.
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
}
}  // namespace

std::string InstanceName(const std::string& settingsFile, const std::string& user) {
    const std::string canonical = CanonicalSettingsPath(settingsFile);
    std::string name = "quavette-";
    // Every character other than a letter or digit becomes '-'.
    for (unsigned char c : user) name.push_back(std::isalnum(c) ? static_cast<char>(c) : '-');
    name.push_back('-');
    // Two hashes with different starting values give 32 hex digits together.
    AppendHex(name, Fnv1a(canonical, 14695981039346656037ULL));
    AppendHex(name, Fnv1a(canonical, 0x84222325CBF29CE4ULL));
    return name;
}

}  // namespace quavette
