#pragma once
// Text fields whose text is stored as one set.ini value (a caption, a folder to scan, a title).
// A line break, pasted or part of a folder's name, could not be stored there: every later store
// would fail, part-way through, so it becomes a space as it comes in.
class QLineEdit;

namespace quavette {

void KeepOnOneLine(QLineEdit* edit);

}  // namespace quavette
