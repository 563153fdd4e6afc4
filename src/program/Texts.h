#pragma once
// The words every front end shows the same way: the program's title and the error report.
#include "program/ProgramListener.h"

#include <exception>
#include <string>

namespace quavette {

// The application title: task bar, main window caption, caption of every message box.
inline constexpr const char* kAppTitle = "Quavette v1.0";

// The message with a full stop appended when its last character sorts above '.' (a letter, a
// digit, ':' or ']'), but not after '"', ')' or '.' itself.
std::string ErrorReportText(std::string message);

// The error box's notice for an exception (what() of a std::exception, else "Unknown error").
Notice ErrorNotice(std::exception_ptr error);

}  // namespace quavette
