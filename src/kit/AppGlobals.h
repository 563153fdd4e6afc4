#pragma once
// What every window shows the same way: the application title (program/Texts.h), and folders
// and titles, which are bytes as set.ini holds them, decoded for the screen.
#include "program/Texts.h"

#include <QString>
#include <string>

namespace quavette {

inline QString Show(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }
inline std::string Bytes(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace quavette
