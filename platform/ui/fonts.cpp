#include "platform/ui/fonts.h"

#include <QApplication>

namespace korvalis {

namespace {

struct FontMapEntry
{
    const char *name;
    const char *family;
};

const FontMapEntry kFontMap[] = {
    {"Tahoma", "Noto Sans Arabic"},
    {"B Zar", "Noto Naskh Arabic"},
    {"B Titr", "Titr"},
    {"Titr", "Titr"},
    {"Lotus", "Nazli"},
    {"Arial", "DejaVu Sans"},
    {"Courier New", "DejaVu Sans Mono"},
};

// The windows were laid out for Tahoma of 11 pixels; the mapped family has
// taller Persian letters, so the point size is chosen for the same line
// height rather than the same em size.
constexpr qreal kWindowPointSize = 9;

} // namespace

QString fontFamily(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const FontMapEntry &e : kFontMap) {
        if (trimmed.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.family);
    }
    return name;
}

QFont mappedFont(const QString &name, qreal pointSize)
{
    QFont font(fontFamily(name));
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    return font;
}

QFont windowFont()
{
    return mappedFont(QStringLiteral("Tahoma"), kWindowPointSize);
}

void installFonts()
{
    for (const FontMapEntry &e : kFontMap) {
        const QString name = QString::fromLatin1(e.name);
        const QString family = QString::fromLatin1(e.family);
        if (name.compare(family, Qt::CaseInsensitive) != 0)
            QFont::insertSubstitution(name, family);
    }
}

void applyApplicationLook(QApplication &app)
{
    installFonts();
    app.setLayoutDirection(Qt::RightToLeft);
    app.setFont(windowFont());
}

} // namespace korvalis
