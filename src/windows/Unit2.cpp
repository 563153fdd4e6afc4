/*
 * Builds the About window: a bevelled panel with the drawn quaver icon, the product name and
 * version, three link labels, and a line naming the settings file in use, then centres the window
 * on the primary screen. A UrlLabel switches to ActiveColor when the left button is pressed on it
 * and gets its saved colour back on release. A release inside the label counts as a click, which
 * emits clicked and then opens LinkTarget(Url, Protocol) through Opener. The program icon is one
 * 32-unit drawing, painted at three pixel sizes.
 */
#include "windows/Unit2.h"

#include "kit/AppGlobals.h"
#include "kit/Dialogs.h"
#include "kit/WinColor.h"
#include "platform/Opener.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace quavette {

namespace {

constexpr std::int32_t kBlue = 0xFF0000;  // 0x00BBGGRR

// Copies `base`, so its family and other settings stay; only the size and the underline change.
QFont linkFont(const QFont& base, int points) {
    QFont f = base;
    f.setPointSize(points);
    f.setUnderline(true);
    return f;
}

// The shapes are laid out on a 32 by 32 grid and scaled to `size`, so 16, 32 and 48 draw at scale
// 0.5, 1 and 1.5. The transparent fill leaves only the note opaque.
QPixmap drawQuaver(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    const QColor ink(0x1a, 0x3d, 0x8f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Head, tilted as printed notes are.
    painter.save();
    // Moves the origin to the head's centre (11, 24) and tilts around it, so the 14 by 9.6 ellipse
    // centred on the origin turns in place; restore() undoes both before the stem is drawn.
    painter.translate(11, 24);
    painter.rotate(-25);
    painter.drawEllipse(QRectF(-7, -4.8, 14, 9.6));
    painter.restore();
    // Stem and flag.
    painter.drawRect(QRectF(16, 4, 2.6, 20));
    QPainterPath flag;
    // The flag starts at the stem's top right edge (16 + 2.6 = 18.6), swings out to the right and
    // closes back onto the stem at height 11.
    flag.moveTo(18.6, 4);
    flag.cubicTo(20, 10, 28, 11, 25, 20);
    flag.cubicTo(26, 13, 21, 12, 18.6, 11);
    flag.closeSubpath();
    painter.drawPath(flag);
    return p;
}

}  // namespace

// ptNONE gives an empty prefix, which every url starts with, so LinkTarget returns the url
// unchanged.
const char* ProtocolPrefix(TProtocol protocol) {
    switch (protocol) {
        case ptMAIL: return "mailto:";
        case ptWWW: return "http://";
        case ptFTP: return "ftp://";
        case ptFILE: return "file:";
        case ptNONE: break;
    }
    return "";
}

std::string LinkTarget(const std::string& url, TProtocol protocol) {
    const std::string prefix = ProtocolPrefix(protocol);
    // Example: "me" with ptMAIL gives "mailto:me", and "mailto:me" stays as it is. The test is
    // case-sensitive, so "MAILTO:me" gets a second prefix.
    return url.starts_with(prefix) ? url : prefix + url;
}

QIcon ProgramIconImage() {
    QIcon icon;
    // One pixmap per size, so QIcon can hand out an exact image at 16, 32 and 48 pixels and only
    // scale for other sizes.
    for (int size : {16, 32, 48}) icon.addPixmap(drawQuaver(size));
    return icon;
}

// ---------------------------------------------------------------------------------------------

UrlLabel::UrlLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(linkFont(font(), 12));
    SetFontColor(kBlue);
    // Url starts as kContactAddress, so the caption starts as that address.
    setText(Show(Url));
}

void UrlLabel::SetFontColor(std::int32_t stored) {
    fontColor_ = stored;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ToQColor(stored));
    setPalette(pal);
}

void UrlLabel::Click() {
    // Calls from code are refused too while the label is disabled.
    if (!isEnabled()) return;
    emit clicked();
    Opener().Open(LinkTarget(Url, Protocol), std::string());
}

void UrlLabel::mousePressEvent(QMouseEvent* event) {
    // The !pressed_ test stops a second press during the same hold from saving ActiveColor as the
    // colour to restore.
    if (isEnabled() && event->button() == Qt::LeftButton && !pressed_) {
        pressed_ = true;
        savedColor_ = fontColor_;
        SetFontColor(ActiveColor);
    }
    QLabel::mousePressEvent(event);
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release that follows this label's own left press counts; releases of other
    // buttons leave the colour alone.
    const bool click = pressed_ && event->button() == Qt::LeftButton;
    if (click) {
        pressed_ = false;
        SetFontColor(savedColor_);
    }
    QLabel::mouseReleaseEvent(event);
    // The colour is restored first, then Click runs. A release outside the label's rect, in label
    // coordinates, cancels, as with a push button.
    if (click && rect().contains(event->position().toPoint())) Click();
}

// ---------------------------------------------------------------------------------------------

TAbout::TAbout(QWidget* owner, const std::string& settingsFile) : QDialog(owner) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    // A dialog border with the system menu's close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPointSize(8);
    setFont(base);
    setWindowIcon(ProgramIconImage());
    // Every child below is placed at fixed coordinates, so the window cannot be resized.
    setFixedSize(298, 233);

    // A raised bevel inside a lowered one.
    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 161);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    // The inner frame sits 1 pixel inside the outer one (281 - 2 = 279), so the raised bevel lies
    // just within the sunken line.
    auto* inner = new QFrame(Panel1);
    inner->setGeometry(1, 1, 279, 159);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner->setLineWidth(1);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(24, 16, 32, 32);
    ProgramIcon->setPixmap(ProgramIconImage().pixmap(32, 32));
    ProgramIcon->setScaledContents(false);

    ProductName = new QLabel(QStringLiteral("Quavette"), Panel1);
    QFont bold = base;
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->move(88, 16);
    ProductName->adjustSize();

    Version = new QLabel(QStringLiteral("Version: 1.0"), Panel1);
    Version->move(88, 40);
    Version->adjustSize();

    // Label heights follow the text, so the platform's fonts are never cut off.
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        // Design sizes are minimums that the label's size hint may raise. Example: a design height
        // of 13 with a hint of 17 gives 17.
        w->setGeometry(left, top, std::max(width, w->sizeHint().width()), std::max(height, w->sizeHint().height()));
    };

    UrlLabel1 = new UrlLabel(Panel1);
    // The font is set before the text and the geometry, so place() measures the hint with the
    // 11-point font.
    UrlLabel1->setFont(linkFont(UrlLabel1->font(), 11));
    UrlLabel1->setText(QStringLiteral("HomePage"));
    UrlLabel1->Url = "www.example.org/quavette/";
    UrlLabel1->Protocol = ptWWW;
    place(UrlLabel1, 8, 48, 70, 16);

    Copyright = new QLabel(QStringLiteral("Made by the Quavette authors"), Panel1);
    place(Copyright, 8, 80, 242, 13);

    Comments = new QLabel(QStringLiteral("Comments"), Panel1);
    Comments->setWordWrap(true);
    place(Comments, 8, 104, 49, 13);

    UrlLabel2 = new UrlLabel(Panel1);
    UrlLabel2->setFont(linkFont(UrlLabel2->font(), 9));
    UrlLabel2->Url = kContactAddress;
    UrlLabel2->setText(QString::fromLatin1(kContactAddress));
    UrlLabel2->Protocol = ptMAIL;
    // Fonts here run wider than the classic 8 point one: the address keeps a gap after "Comments".
    place(UrlLabel2, std::max(67, Comments->x() + Comments->width() + 4), 102, 137, 13);

    UrlLabel3 = new UrlLabel(Panel1);
    UrlLabel3->setFont(linkFont(UrlLabel3->font(), 9));
    UrlLabel3->Url = kHomePage;
    UrlLabel3->setText(QString::fromLatin1(kHomePage));
    UrlLabel3->Protocol = ptWWW;
    place(UrlLabel3, 68, 128, 202, 13);

    // Which settings file is in use depends on where this copy lies and who runs it: the user
    // finds it here. A long path keeps its start and its file name.
    SettingsLine = new QLabel(this);
    const QString settingsPath = Show(settingsFile);
    SettingsLine->setToolTip(settingsPath);
    // At least 18 pixels high, or the font's line height plus 2 when that is more.
    SettingsLine->setGeometry(8, 174, 281, std::max(18, SettingsLine->fontMetrics().height() + 2));
    // Elided after the geometry is set, so the middle is cut to fit the label's actual width.
    SettingsLine->setText(SettingsLine->fontMetrics().elidedText(QStringLiteral("Settings: ") + settingsPath,
                                                                 Qt::ElideMiddle, SettingsLine->width()));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 200, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Without a primary screen the window stays where Qt put it.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace quavette
