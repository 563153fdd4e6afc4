#include "windows/tool.h"

#include "app/main.h"

#include <QCheckBox>

namespace quavette {

TTools::TTools(Thead* head) : QDialog(head), head_(head) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(478, 469);
}

void TTools::FillFromSettings() {}

std::array<bool, 8> TTools::KindTicks() const {
    const QCheckBox* boxes[] = {MP3, WMA, WAV, MID, MIDI, KAR, VOC, SND};
    std::array<bool, 8> ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i) ticks[i] = boxes[i] && boxes[i]->isChecked();
    return ticks;
}

}  // namespace quavette
