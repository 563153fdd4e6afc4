#include "platform/Platform.h"

#include "platform/AtomicFile.h"

namespace quavette::platform {

std::string ExecutableDir() {
    std::string p = ExecutablePath();
    auto pos = p.rfind(kSeparator);
    return pos == std::string::npos ? std::string() : p.substr(0, pos + 1);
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

}  // namespace quavette::platform
