#include "windows/dlg.h"

#include "kit/AppGlobals.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "platform/Platform.h"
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

Tbot::Tbot(QWidget* owner, Program& program, std::unique_ptr<NameEntry> entry)
    // A dialog owned by the window that opened it (the folder window), so it stays above it.
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      program_(program),
      entry_(std::move(entry)) {
    program_.AddListener(*this);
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

Tbot::~Tbot() { program_.RemoveListener(*this); }

void Tbot::FormCreate() { Edit1->setText(Show(entry_->ProposedTitle())); }

void Tbot::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    try {
        FormPaint();
    } catch (...) {
        ReportCurrentException();
    }
}

void Tbot::FormPaint() {
    const Appearance& look = program_.preferences().look;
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
    SpeedButton1->setToolTip(Show(entry_->Caption(Side::Left)));
    SpeedButton2->setToolTip(Show(entry_->Caption(Side::Right)));
}

void Tbot::SpeedButton1Click() { chooseSide(Side::Left); }
void Tbot::SpeedButton2Click() { chooseSide(Side::Right); }

void Tbot::chooseSide(Side side) {
    BitBtn1->setEnabled(true);
    entry_->Choose(side);
    // One entry goes to exactly one side.
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
}

std::string Tbot::typedTitle() const {
    // An untouched proposal keeps the folder name's own bytes, even when they are not UTF-8.
    const QString text = Edit1->text();
    return text == Show(entry_->ProposedTitle()) ? entry_->ProposedTitle() : Bytes(text);
}

void Tbot::BitBtn1Click() {
    if (entry_->Confirm(typedTitle())) close();
}

void Tbot::FormClose() { entry_->Close(typedTitle()); }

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
