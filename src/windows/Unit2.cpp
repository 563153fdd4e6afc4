#include "windows/Unit2.h"

namespace quavette {

TAbout::TAbout(QWidget* owner) : QDialog(owner) { setWindowTitle(QStringLiteral("About")); }

}  // namespace quavette
