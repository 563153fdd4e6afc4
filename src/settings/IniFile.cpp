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
// every name readable back as itself.
void CheckSection(std::string_view section, const std::string& path) {
    const char* problem = HasLineBreak(section)            ? "a line break"
                          : section.find(']') != std::string_view::npos ? "']'"
                                                                        : nullptr;
    if (problem) throw EIniValueError("Unable to store a section name holding " + std::string(problem) + " in " + path);
}

void CheckKey(std::string_view section, std::string_view key, const std::string& path) {
    std::string_view trimmed = TrimBlanks(key);
    const char* problem = HasLineBreak(key)                           ? "holding a line break"
                          : key.find('=') != std::string_view::npos   ? "holding '='"
                          : trimmed.starts_with(';')                  ? "beginning with ';'"
                          : trimmed.starts_with('[')                  ? "beginning with '['"
                                                                      : nullptr;
    if (problem) {
        throw EIniValueError("Unable to store a key name " + std::string(problem) + " in section [" +
                             std::string(section) + "] of " + path);
    }
}

void CheckValue(std::string_view section, std::string_view key, std::string_view value, const std::string& path) {
    if (HasLineBreak(value)) {
        throw EIniValueError("Unable to store the value of " + std::string(key) + " in section [" +
                             std::string(section) + "] of " + path + ": it holds a line break");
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
    } catch (const std::exception&) {
        // A destructor cannot report; handlers that need the error call Release() themselves.
    }
}

// Values come back whole: the classic cut at 2,047 characters would silently shorten long
// folder paths (up to 4,096 bytes here), and a shortened folder is a different folder.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* stored = doc_->Read().Find(section, key);
    return std::string(stored ? ini_detail::CleanValue(*stored) : def);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckSection(section, doc_->Path());
    CheckKey(section, key, doc_->Path());
    CheckValue(section, key, value, doc_->Path());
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

void TIniFile::Release() {
    released_ = true;
    if (doc_->Batched()) {
        doc_->FlushIfDue();
    } else {
        doc_->Flush();
    }
}

WriteBatch::WriteBatch(std::string path) : path_(std::move(path)), doc_(ini_detail::DocumentFor(path_)) {
    doc_->BeginBatch();
}

WriteBatch::~WriteBatch() {
    try {
        Finish();
    } catch (const std::exception&) {
        // As for TIniFile: callers that need the error call Finish() themselves.
    }
}

void WriteBatch::Finish() {
    if (finished_) return;
    finished_ = true;
    doc_->EndBatch();
    doc_->Flush();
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

void FlushDueIniFiles() {
    ini_detail::ForEachDocument([](ini_detail::Document& doc) {
        try {
            doc.FlushIfDue();
        } catch (const EIniWriteError&) {
            // Stays pending; reported by the next Finish(), FlushAllIniFiles() or Release().
        }
    });
}

void SetBatchDeferral(std::chrono::milliseconds deferral) { ini_detail::SetDeferral(deferral); }

void KeepValues(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
        auto eq = line.find('=');
        if (eq != std::string::npos) line.erase(0, eq + 1);
    }
}

}  // namespace quavette
