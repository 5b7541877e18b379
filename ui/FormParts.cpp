/*
 * Builds the shared font and converts line breaks: a page goes through ToDisplay when shown and
 * FromDisplay when copied, so each must undo the other.
 */
#include "FormParts.h"

QFont SongTi(int pixels) {
    QFont font;
    font.setFamilies({"SimSun", "NSimSun", "WenQuanYi Zen Hei Mono", "WenQuanYi Zen Hei",
                      "Noto Sans CJK SC", "Noto Sans CJK", "Droid Sans Fallback"});
    font.setPixelSize(pixels);
    return font;
}

QString ToDisplay(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Expects bare LF: a CR LF passed in would come out as CR CR LF.
QString FromDisplay(QString text) {
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}
