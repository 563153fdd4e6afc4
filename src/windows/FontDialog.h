#pragma once
#include <QFont>
#include <cstdint>
#include <functional>

class QWidget;

namespace quavette {

// The font dialog both font buttons share. It opens with the font and colour last confirmed in
// it during this run; until one is, with the side's current font and colour (the dialog's own
// black would make the titles vanish on the default black lists after a plain OK).
class TFontDialog {
public:
    QFont Font;
    std::int32_t Color;

    TFontDialog();
    // Shows the dialog, opening on `current` and `currentColor` while nothing has been confirmed
    // in it yet; on OK keeps the choice in Font and Color and returns true.
    bool Execute(QWidget* owner, const QFont& current, std::int32_t currentColor);

    // Stands in for the dialog when set (tests): gets the font and colour the dialog would open
    // with, may change them, and returns whether they were confirmed.
    std::function<bool(QFont& font, std::int32_t& color)> Prompt;

private:
    bool confirmed_ = false;
};

}  // namespace quavette
