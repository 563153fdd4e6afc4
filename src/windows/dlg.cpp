#include "windows/dlg.h"

#include "kit/AppGlobals.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "catalogue/CatalogueStore.h"
#include "platform/Platform.h"
#include "settings/IniFile.h"
#include "windows/CreateState.h"
#include "windows/EntrySides.h"
#include "kit/DesignLook.h"
#include "kit/OneLine.h"
#include "windows/path.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QToolButton>

namespace quavette {

namespace {

constexpr int kClientWidth = 186;
constexpr int kClientHeight = 96;
constexpr int kTitleCuts = 11;
const QRect kStaticText1Rect(32, 16, 123, 17);

QFont BoldFont() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setBold(true);
    return f;
}

void SetTextColor(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

// A round button face with a lit lamp; the style greys it out when the button is disabled.
QIcon LampIcon(const QColor& light) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 6), 8);
    g.setColorAt(0, light.lighter(170));
    g.setColorAt(0.6, light);
    g.setColorAt(1, light.darker(220));
    p.setBrush(g);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.end();
    return QIcon(pix);
}

}  // namespace

std::string ProposedTitle(const std::string& folder) {
    std::string title = folder;
    if (!title.empty() && title.back() == platform::kSeparator) title.pop_back();
    for (int i = 0; i < kTitleCuts; ++i) {
        const auto pos = title.find(platform::kSeparator);
        if (pos != std::string::npos) title.erase(0, pos + 1);
    }
    return title;
}

Tbot::Tbot(QWidget* owner, EntrySides& sides)
    // A dialog owned by the window that opened it (the folder window), so it stays above it.
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      sides_(sides) {
    setObjectName(QStringLiteral("bot"));
    setWindowTitle(QStringLiteral("Specify name"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(BoldFont());
    SetBackColor(this, kBlack);

    StaticText1 = new QLabel(QStringLiteral("Specify playlist name"), this);
    FitLabel(StaticText1, kStaticText1Rect);
    SetTextColor(StaticText1, QPalette::WindowText, ToQColor(kYellow));
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(32, 40, 121, 21);
    Edit1->setMaxLength(27164228);
    KeepOnOneLine(Edit1);
    SetTextColor(Edit1, QPalette::Text, QColor(128, 0, 128));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setGeometry(24, 72, 23, 22);
    SpeedButton1->setIcon(LampIcon(QColor(230, 0, 0)));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setGeometry(56, 72, 81, 17);
    SetEnabledTextColor(BitBtn1, QPalette::ButtonText, Qt::red);
    BitBtn1->setEnabled(false);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setGeometry(144, 72, 23, 22);
    SpeedButton2->setIcon(LampIcon(QColor(0, 200, 0)));

    connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, Guarded([this] { SpeedButton2Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

    FormCreate();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void Tbot::FormCreate() {
    folder_ = NewDir;
    proposed_ = ProposedTitle(folder_);
    Edit1->setText(Show(proposed_));
    LeftChosen = false;
    RightChosen = false;
}

void Tbot::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    try {
        FormPaint();
    } catch (...) {
        ReportCurrentException();
    }
}

void Tbot::FormPaint() {
    TIniFile ini(SettingsPath());
    const Appearance look = ReadAppearance(ini);
    ini.Release();
    // The label takes the left side's font name and size and the right side's character set;
    // its colour stays yellow.
    StoredFont font = look.fontLeft;
    font.charset = look.fontRight.charset;
    font.color = kYellow;
    if (!appliedFont_ || !(*appliedFont_ == font)) {
        ApplyFont(StaticText1, font);
        FitLabel(StaticText1, kStaticText1Rect);
        appliedFont_ = font;
    }
    if (appliedBack_ != look.backColor || BackColor(this) != look.backColor) {
        SetBackColor(this, look.backColor);
        appliedBack_ = look.backColor;
    }
    SpeedButton1->setToolTip(sides_.caption(Side::Left));
    SpeedButton2->setToolTip(sides_.caption(Side::Right));
}

void Tbot::SpeedButton1Click() { chooseSide(true); }
void Tbot::SpeedButton2Click() { chooseSide(false); }

void Tbot::chooseSide(bool left) {
    BitBtn1->setEnabled(true);
    (left ? LeftChosen : RightChosen) = true;
    // One entry goes to exactly one side.
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
}

std::string Tbot::typedTitle() const {
    // An untouched proposal keeps the folder name's own bytes, even when they are not UTF-8.
    const QString text = Edit1->text();
    return text == Show(proposed_) ? proposed_ : Bytes(text);
}

std::optional<std::size_t> Tbot::ownIndex() {
    const auto& entries = sides_.entries(chosenSide());
    if (entryIndex_ < entries.size() && entries[entryIndex_].folder == folder_) return entryIndex_;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].folder == folder_) return entryIndex_ = i;
    }
    return std::nullopt;
}

void Tbot::storeEntry() {
    // The title and the folder are added together, once: a second OK after a failed write
    // only stores again, so the side's titles and folders stay parallel.
    if (!added_) {
        entryIndex_ = sides_.add(chosenSide(), folder_, typedTitle());
        added_ = true;
    }
    TIniFile ini(SettingsPath());
    for (Side s : {Side::Left, Side::Right}) WriteSideFolders(ini, s, sides_.entries(s));
    ini.Release();
    foldersStored_ = true;
}

void Tbot::BitBtn1Click() {
    if (!LeftChosen && !RightChosen) return;
    storeEntry();
    close();
}

void Tbot::FormClose() {
    if (!LeftChosen && !RightChosen) return;
    // A user who chose a side and then closed the window expects the entry to exist: the
    // close counts as OK.
    if (!foldersStored_) storeEntry();
    const auto i = ownIndex();
    if (!i) return;
    const Side side = chosenSide();
    const std::string title = typedTitle();
    sides_.retitle(side, *i, title);
    // The entry's own title key, whatever other commands did to the side meanwhile.
    TIniFile ini(SettingsPath());
    WriteSideTitle(ini, side, *i, title);
    ini.Release();
}

void Tbot::keyPressEvent(QKeyEvent* event) {
    // Enter in the title field or on a button is OK once a side is chosen; Esc does what the
    // close box does.
    if (HandleDialogKeys(this, BitBtn1, event)) return;
    QWidget::keyPressEvent(event);
}

void Tbot::closeEvent(QCloseEvent* event) {
    try {
        FormClose();
    } catch (...) {
        // The window stays open, so OK or the close box can try again.
        event->ignore();
        ReportCurrentException();
        return;
    }
    event->accept();
    // Done with it: and with the folder window that OK hid, which owns it.
    QWidget* owner = parentWidget();
    if (qobject_cast<TForm1*>(owner) && owner->isHidden()) owner->deleteLater();
    else deleteLater();
}

}  // namespace quavette
