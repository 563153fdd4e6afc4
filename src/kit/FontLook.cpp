#include "kit/FontLook.h"

#include "kit/AppGlobals.h"
#include "kit/WinColor.h"

#include <QFont>
#include <QVariant>
#include <QWidget>

namespace quavette {

namespace {
const char* const kColorProperty = "quavetteFontColor";
const char* const kCharsetProperty = "quavetteCharset";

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
    if (font.sizePt > 0) f.setPointSize(font.sizePt);
    w->setFont(f);
    setTextColor(w, font.color);
    w->setProperty(kCharsetProperty, QVariant::fromValue(static_cast<qint32>(font.charset)));
}

StoredFont FontOf(const QWidget* w) {
    StoredFont s;
    s.name = Bytes(w->font().family());
    s.sizePt = w->font().pointSize() > 0 ? w->font().pointSize() : s.sizePt;
    const QVariant color = w->property(kColorProperty);
    s.color = color.isValid() ? color.value<qint32>() : FromQColor(w->palette().color(QPalette::WindowText));
    const QVariant charset = w->property(kCharsetProperty);
    s.charset = charset.isValid() ? charset.value<qint32>() : 1;
    return s;
}

void ApplyChosenFont(QWidget* w, const QFont& font, std::int32_t color) {
    const QVariant charset = w->property(kCharsetProperty);
    w->setFont(font);
    setTextColor(w, color);
    if (charset.isValid()) w->setProperty(kCharsetProperty, charset);
}

}  // namespace quavette
