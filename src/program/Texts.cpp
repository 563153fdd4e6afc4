/*
 * Turns an error message or a caught exception into the error notice that every front end shows
 * the same way.
 */
#include "program/Texts.h"

#include <stdexcept>

namespace quavette {

std::string ErrorReportText(std::string message) {
    // An empty message stays empty; "Disk full" becomes "Disk full.", while "bad (x)" keeps its
    // closing ')'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message.push_back('.');
    return message;
}

Notice ErrorNotice(std::exception_ptr error) {
    // Kept for a null pointer or a thrown non-std::exception.
    std::string text = "Unknown error";
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    return {Notice::Kind::Error, ErrorReportText(std::move(text))};
}

}  // namespace quavette
