#include "windows/FontDialog.h"

#include "windows/ColorBox.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quavette {

namespace {

QFont designFont(int points) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(points);
    return f;
}

}  // namespace

TFontDialog::TFontDialog() : Font(designFont(8)), Color(static_cast<std::int32_t>(0xFF000008u)) {}

bool TFontDialog::Execute(QWidget* owner, const QFont& current, std::int32_t currentColor) {
    QFont font = confirmed_ ? Font : current;
    std::int32_t color = confirmed_ ? Color : currentColor;
    bool confirmed = false;
    if (Prompt) {
        confirmed = Prompt(font, color);
    } else {
        QDialog dlg(owner);
        dlg.setWindowTitle(QStringLiteral("Font"));
        auto* layout = new QVBoxLayout(&dlg);
        // The platform's font chooser, embedded, with a colour list added as the classic
        // font dialog has.
        auto* chooser = new QFontDialog(&dlg);
        chooser->setWindowFlags(Qt::Widget);
        chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        chooser->setCurrentFont(font);
        // The chooser is a dialog of its own and takes Esc and Enter itself, which would only
        // hide it and leave the frame around it: its answer is the whole dialog's.
        QObject::connect(chooser, &QDialog::rejected, &dlg, &QDialog::reject);
        QObject::connect(chooser, &QDialog::accepted, &dlg, &QDialog::accept);
        layout->addWidget(chooser);
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QStringLiteral("Color:"), &dlg);
        auto* colors = MakeColorBox(&dlg, QRect());
        colors->setMinimumWidth(180);
        SelectColorIn(colors, color);
        row->addWidget(label);
        row->addWidget(colors);
        row->addStretch(1);
        layout->addLayout(row);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        confirmed = dlg.exec() == QDialog::Accepted;
        if (confirmed) {
            font = chooser->currentFont();
            if (colors->currentIndex() >= 0) color = ColorBoxAt(colors, colors->currentIndex());
        }
    }
    if (confirmed) {
        Font = font;
        Color = color;
        confirmed_ = true;
    }
    return confirmed;
}

}  // namespace quavette
