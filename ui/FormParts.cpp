#include "FormParts.h"

#include <QScrollArea>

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

QWidget* AddScrollingPage(QTabWidget* pages, QWidget*& page, const char* name,
                          const QString& caption) {
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus); // the Tab key goes to the controls, as designed
    // The page's own background shows through, as without the area.
    area->viewport()->setAutoFillBackground(false);
    auto* surface = new QWidget;
    surface->setObjectName(QString::fromLatin1(name) + QStringLiteral("Surface"));
    area->setWidget(surface);
    surface->setAutoFillBackground(false);
    page = area;
    pages->addTab(area, caption);
    return surface;
}

void SizeSurface(QWidget* page) {
    QWidget* surface = static_cast<QScrollArea*>(page)->widget();
    const QRect reach = surface->childrenRect();
    surface->setMinimumSize(reach.right() + 1, reach.bottom() + 1);
}
