#pragma once
// Program-wide values shared by the windows.
#include <QString>
#include <string>

namespace quavette {

// The application title: task bar, main window caption, caption of every message box.
inline const char* const kAppTitle = "Quavette v1.0";

// The executable directory (ending in the separator), set once when the main window is created;
// it decides which set.ini every window uses: beside the executable when that folder can be
// written, else the user's own (settings/SettingsFile.h).
const std::string& ExeDir();
void SetExeDir(std::string dir);
std::string SettingsPath();

// Folders and titles are bytes as set.ini holds them; the screen shows them decoded.
inline QString Show(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }
inline std::string Bytes(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace quavette
