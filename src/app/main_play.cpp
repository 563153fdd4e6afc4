/*
 * Play button: the play's notice, if any, shows as an error box before the window minimizes, when
 * asked to.
 */
#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/Dialogs.h"

namespace quavette {

void Thead::btnPlayClick() {
    const PlayOutcome outcome = program_->Play();
    if (outcome.notice) AppMessageBox().Show(this, Show(outcome.notice->text), MsgIcon::Error, MsgButtons::Ok);
    if (outcome.minimize) showMinimized();
}

}  // namespace quavette
