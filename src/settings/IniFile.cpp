#include "settings/IniFile.h"

#include "settings/IniStore.h"
#include "settings/IniText.h"

#include <exception>
#include <utility>

namespace quavette {
namespace {

using ini_detail::TrimBlanks;

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A line break in a name or value would end the line early and could make up keys or whole
// sections of its own (a folder named "x\n[Options]" for instance). The other refusals keep
// every name readable back as itself. Each returns what is wrong, or nullptr.
const char* SectionProblem(std::string_view section) {
    if (HasLineBreak(section)) return "holding a line break";
    if (section.find(']') != std::string_view::npos) return "holding ']'";
    return nullptr;
}

const char* KeyProblem(std::string_view key) {
    if (HasLineBreak(key)) return "holding a line break";
    if (key.find('=') != std::string_view::npos) return "holding '='";
    if (TrimBlanks(key).starts_with(';')) return "beginning with ';'";
    if (TrimBlanks(key).starts_with('[')) return "beginning with '['";
    return nullptr;
}

void CheckSection(std::string_view section, const std::string& path) {
    if (const char* problem = SectionProblem(section)) {
        throw EIniValueError("Unable to store a section name " + std::string(problem) + " in " + path);
    }
}

std::string Where(std::string_view section, const std::string& path) {
    return " in section [" + std::string(section) + "] of " + path;
}

void CheckEntry(std::string_view section, std::string_view key, std::string_view value, const std::string& path) {
    CheckSection(section, path);
    if (const char* problem = KeyProblem(key)) {
        throw EIniValueError("Unable to store a key name " + std::string(problem) + Where(section, path));
    }
    if (HasLineBreak(value)) {
        throw EIniValueError("Unable to store the value of " + std::string(key) + Where(section, path) +
                             ": it holds a line break");
    }
}

}  // namespace

EIniWriteError::EIniWriteError(const std::string& path) : std::runtime_error("Unable to write to " + path) {}

TIniFile::TIniFile(std::string path) : path_(std::move(path)), doc_(ini_detail::DocumentFor(path_)) {
    doc_->NoticeDiskChanges();
}

TIniFile::~TIniFile() {
    if (released_) return;
    try {
        Release();
    } catch (...) {
        // A destructor cannot report; handlers that need the error call Release() themselves.
    }
}

// Values come back whole: the classic cut at 2,047 characters would silently shorten long
// folder paths (up to 4,096 bytes here), and a shortened folder is a different folder.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto stored = doc_->Read().Find(section, key);
    return std::string(stored ? ini_detail::CleanValue(*stored) : def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckEntry(section, key, value, doc_->Path());
    doc_->Write(section, key, value);
    released_ = false;
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
    return ini_detail::ParseInteger(ReadString(section, key, "")).value_or(def);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Every key is listed: the classic 16,384-character buffer for the key names would keep only
// the first few thousand entries of a scanned side and drop the rest without a word.
void TIniFile::ReadSectionValues(std::string_view section, std::vector<std::string>& lines) const {
    lines = doc_->Read().SectionValues(section);
}

void TIniFile::EraseSection(std::string_view section) {
    CheckSection(section, doc_->Path());
    doc_->Erase(section);
    released_ = false;
}

std::uint64_t TIniFile::DiskGeneration() const { return doc_->Loads(); }

void TIniFile::Release() {
    released_ = true;
    doc_->Flush();
}

bool TIniFile::ReleaseWithin(std::chrono::milliseconds delay) {
    // The caller has said when: the destructor does not write it any sooner.
    released_ = true;
    doc_->FlushIfOlderThan(delay);
    return !doc_->Dirty();
}

void FlushAllIniFiles() {
    std::exception_ptr first;
    ini_detail::ForEachDocument([&](ini_detail::Document& doc) {
        try {
            doc.Flush();
        } catch (const EIniWriteError&) {
            if (!first) first = std::current_exception();
        }
    });
    if (first) std::rethrow_exception(first);
}

void KeepValues(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
        auto eq = line.find('=');
        if (eq != std::string::npos) line.erase(0, eq + 1);
    }
}

}  // namespace quavette
