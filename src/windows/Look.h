#pragma once
// The main window's look as the Settings window edits it: the background, and for each side its
// caption, font and list colour. The Settings window reads the look to fill its controls and to
// store it, and sets it again at every change, so the user sees the change at once.
#include "settings/Appearance.h"

#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

namespace quavette {

struct SideLook {
    QString caption;
    StoredFont font;
    // A font just picked in the font dialog: shown with its own style (bold, italic, ...) until
    // the program ends, while set.ini keeps only what `font` holds of it.
    std::optional<QFont> picked;
    std::int32_t color = kBlack;  // the list's background
};

struct Look {
    std::int32_t backColor = kBlack;
    SideLook left;
    SideLook right;
};

// Worn by the main window, over its own frames and lists.
class LookHolder {
public:
    virtual Look look() const = 0;
    virtual void setLook(const Look& look) = 0;

protected:
    ~LookHolder() = default;
};

}  // namespace quavette
