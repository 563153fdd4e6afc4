#include "kit/OneLine.h"

#include <QLineEdit>
#include <QValidator>

namespace quavette {

namespace {

// A validator sees every text before the field takes it (typed, pasted or set), and the
// field keeps the text as the validator left it.
class TOneLineValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int&) const override {
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return Acceptable;
    }
};

}  // namespace

void KeepOnOneLine(QLineEdit* edit) { edit->setValidator(new TOneLineValidator(edit)); }

}  // namespace quavette
