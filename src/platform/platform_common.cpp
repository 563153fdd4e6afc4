#include "platform/Platform.h"

#include "platform/AtomicFile.h"

namespace quavette::platform {

std::string ExecutableDir() {
    std::string p = ExecutablePath();
    auto pos = p.rfind(kSeparator);
    return pos == std::string::npos ? std::string() : p.substr(0, pos + 1);
}

bool IsFullPath(std::string_view path) {
#ifdef _WIN32
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool share = path.size() > 2 && path.starts_with("\\\\") && path[2] != '\\';
    return drive || share;
#else
    return path.starts_with('/');
#endif
}

std::string PathRoot(std::string_view path) {
    if (!IsFullPath(path)) return {};
#ifdef _WIN32
    if (path[1] == ':') return std::string(1, path[0]) + ":\\";
    // "\\SERVER\SHARE\": the share is part of the root, as a drive letter is.
    const std::size_t server = path.find('\\', 2);
    if (server == std::string_view::npos) return std::string(path) + '\\';
    const std::size_t share = path.find('\\', server + 1);
    return share == std::string_view::npos ? std::string(path) + '\\' : std::string(path.substr(0, share + 1));
#else
    return "/";
#endif
}

int ReadWholeFile(const std::string& path, std::string& bytes, FileSignature& signature) {
    bytes.clear();
    return ReadFileInPieces(path, signature, [&](std::string_view piece) {
        // Room for the whole file at once: a large set.ini grown piece by piece is copied over
        // and over and briefly held twice.
        if (bytes.empty()) bytes.reserve(static_cast<std::size_t>(signature.size));
        bytes.append(piece);
        return true;
    });
}

int CompareWholeFile(const std::string& path, std::string_view bytes, FileSignature& signature, bool& same) {
    std::string_view rest = bytes;
    same = true;
    const int error = ReadFileInPieces(path, signature, [&](std::string_view piece) {
        // The signature is filled before the first piece: a file of another length is not read on.
        same = signature.size == bytes.size() && rest.starts_with(piece);
        if (same) rest.remove_prefix(piece.size());
        return same;
    });
    same = error == 0 && same && rest.empty();
    return error;
}

bool NameLost(std::string_view name) {
#ifdef _WIN32
    return name.find('?') != std::string_view::npos;
#else
    (void)name;
    return false;
#endif
}

}  // namespace quavette::platform
