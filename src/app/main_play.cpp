#include "app/main.h"

#include "catalogue/Play.h"
#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"

#include <QStringList>

namespace quavette {

namespace {
constexpr std::size_t kNotOpenedListed = 20;
}  // namespace

void Thead::btnPlayClick() {
    // The player's own result is its affair; the next entry is opened all the same.
    const std::vector<std::string> notOpened = PlayTicked(catalogue_, Opener());
    if (!notOpened.empty()) {
        QStringList names;
        for (std::size_t i = 0; i < notOpened.size() && i < kNotOpenedListed; ++i) names << Show(notOpened[i]);
        QString text = QStringLiteral("These playlists could not be opened:\n") + names.join(QLatin1Char('\n'));
        if (notOpened.size() > kNotOpenedListed)
            text += QStringLiteral("\n... and %1 more").arg(notOpened.size() - kNotOpenedListed);
        AppMessageBox().Show(this, text, MsgIcon::Error, MsgButtons::Ok);
    }
    const Choices chosen = choices();
    if (chosen.selectNone) {
        for (Side side : kAllSides)
            for (std::size_t i = 0; i < catalogue_.count(side); ++i) setTicked(side, i, false);
    }
    if (chosen.minimize) showMinimized();
}

}  // namespace quavette
