#include "platform/linux/AutostartXdg.h"

#include "platform/AtomicFile.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quavette::platform {

namespace {

// Strict UTF-8 without control characters: what a Desktop Entry string may hold.
bool Representable(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
        i += len;
    }
    return true;
}

}  // namespace

EAutostartError::EAutostartError(std::string_view name)
    : std::runtime_error("Failed to set data for '" + std::string(name) + "'") {}

std::string AutostartDirFor(const char* xdgConfigHome, const std::string& home) {
    // A relative value is invalid by the base directory rules and is ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/') {
        std::string base = xdgConfigHome;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return (base == "/" ? std::string() : base) + "/autostart";
    }
    return home + "/.config/autostart";
}

std::string UserStartUpPlace() { return AutostartDirFor(std::getenv("XDG_CONFIG_HOME"), HomeDir()); }

std::string ExecQuoted(std::string_view argument) {
    // First the quoting rules of the Exec key...
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // ...then the escapes every string value gets, so each backslash above is written twice.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else value += c;
    }
    return value;
}

std::string DesktopString(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string AutostartEntryText(std::string_view name, std::string_view executable) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + std::string(name) + "\n";
    text += "Comment=Music playlist manager\n";
    // Once the program is removed (its package, or a copy deleted), the session skips the entry
    // without a word instead of failing to start it at every log-in.
    text += "TryExec=" + DesktopString(executable) + "\n";
    text += "Exec=" + ExecQuoted(executable) + "\n";
    text += "Terminal=false\n";
    return text;
}

std::string AutostartEntryPath(const std::string& dir, std::string_view name) {
    return dir + "/" + std::string(name) + ".desktop";
}

void RegisterAutostart(const std::string& dir, std::string_view name, const std::string& executable) {
    if (executable.empty() || executable.front() != '/' || !Representable(executable)) throw EAutostartError(name);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw EAutostartError(name);
    const WriteOutcome out = WriteFileAtomically(AutostartEntryPath(dir, name), AutostartEntryText(name, executable));
    if (out.error != 0) throw EAutostartError(name);
}

bool UnregisterAutostart(const std::string& dir, std::string_view name) {
    return RemoveFile(AutostartEntryPath(dir, name));
}

}  // namespace quavette::platform
