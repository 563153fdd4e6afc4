#pragma once
// The general error report: an exception that a handler does not handle ends that handler, is
// shown in an error box captioned with the application title, and the program goes on. Every
// handler is connected through Guarded(), so this is the one place that catches.
#include "program/Texts.h"

#include <QApplication>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace quavette {


// Shows the error box for the exception that is being handled (call inside a catch block).
void ReportCurrentException() noexcept;

// Wraps a handler so that any exception it lets escape goes to the error report.
template <class F>
auto Guarded(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        try {
            // Qt hands a generic slot every signal argument; handlers that want none get none.
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        } catch (...) {
            ReportCurrentException();
        }
    };
}

// Backstop for handlers reached from an event override rather than a connection: an exception
// that reaches the event dispatch is reported there instead of ending the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quavette
