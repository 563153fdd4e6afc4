/*
 * Moves fonts between their stored form and widgets. ApplyFont and ApplyChosenFont set a widget's
 * font and text colour and record the stored colour and character set as dynamic properties.
 * FontOf reads those properties back, so values that have no Qt meaning, such as a system colour
 * index or a character set, come back unchanged. Style flags travel separately through
 * ApplyFontStyle and FontStyleOf. SubstituteMissingFonts registers fallback families for the
 * design's fonts.
 */
#include "kit/FontLook.h"

#include "kit/AppGlobals.h"
#include "kit/WinColor.h"

#include <QFont>
#include <QFontDatabase>
#include <QVariant>
#include <QWidget>

namespace quavette {

namespace {
const char* const kColorProperty = "quavetteFontColor";
const char* const kCharsetProperty = "quavetteCharset";

// Sets both WindowText and Text, so labels and editable fields alike show the colour, and records
// the stored value rather than the resolved QColor.
void setTextColor(QWidget* w, std::int32_t stored) {
    QPalette pal = w->palette();
    const QColor c = ToQColor(stored);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
    w->setProperty(kColorProperty, QVariant::fromValue(static_cast<qint32>(stored)));
}
}  // namespace

void ApplyFont(QWidget* w, const StoredFont& font) {
    QFont f = w->font();
    f.setFamily(Show(font.name));
    // A size of zero or less keeps the widget's current point size.
    if (font.sizePt > 0) f.setPointSize(font.sizePt);
    w->setFont(f);
    setTextColor(w, font.color);
    w->setProperty(kCharsetProperty, QVariant::fromValue(static_cast<qint32>(font.charset)));
}

StoredFont FontOf(const QWidget* w) {
    StoredFont s;
    s.name = Bytes(w->font().family());
    // pointSize is -1 for a font sized in pixels; the StoredFont default is kept then.
    s.sizePt = w->font().pointSize() > 0 ? w->font().pointSize() : s.sizePt;
    const QVariant color = w->property(kColorProperty);
    // Without a recorded value, the palette colour is converted to RGB form, so no system colour
    // can come back from this path.
    s.color = color.isValid() ? color.value<qint32>() : FromQColor(w->palette().color(QPalette::WindowText));
    const QVariant charset = w->property(kCharsetProperty);
    s.charset = charset.isValid() ? charset.value<qint32>() : 1;
    return s;
}

QStringList FontSubstitutes(const QString& family) {
    // Liberation Sans has Arial's widths, the nearest the system has to the Windows dialog font;
    // Comic Neue was drawn after Comic Sans. DejaVu Sans is on every Debian desktop.
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0 ||
        family.compare(QLatin1String("Microsoft Sans Serif"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    if (family.compare(QLatin1String("Comic Sans MS"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Comic Neue"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    return {};
}

void SubstituteMissingFonts() {
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"MS Sans Serif", "Microsoft Sans Serif", "Comic Sans MS"}) {
        const QString family = QString::fromLatin1(name);
        // A system that has the font itself shows it.
        if (installed.contains(family, Qt::CaseInsensitive)) continue;
        // A substitution only changes how the name is drawn; the widget still reports the design
        // family, so that name is what gets stored.
        QFont::insertSubstitutions(family, FontSubstitutes(family));
    }
}

void ApplyFontStyle(QWidget* w, const FontStyle& style) {
    QFont f = w->font();
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setStrikeOut(style.strikeOut);
    w->setFont(f);
}

StoredFont StoredFontOf(const QFont& font, std::int32_t color, std::int32_t charset) {
    StoredFont s;
    s.name = Bytes(font.family());
    if (font.pointSize() > 0) s.sizePt = font.pointSize();
    s.color = color;
    s.charset = charset;
    return s;
}

FontStyle FontStyleOf(const QFont& font) { return {font.bold(), font.italic(), font.underline(), font.strikeOut()}; }

void ApplyChosenFont(QWidget* w, const QFont& font, std::int32_t color) {
    // Only a character set recorded earlier is carried over; a widget without one stays without.
    const QVariant charset = w->property(kCharsetProperty);
    w->setFont(font);
    setTextColor(w, color);
    if (charset.isValid()) w->setProperty(kCharsetProperty, charset);
}

}  // namespace quavette
