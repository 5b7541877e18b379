// What the window's tabs share: the font, placing controls where the design has them, and
// the page text as the text boxes hold it. For the window's own units alone.
#pragma once

#include <string>

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QWidget>

// 宋体 at the given character height, with the CJK fonts of Linux desktops behind it.
QFont SongTi(int pixels);

template <class T>
T* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

inline QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, int left,
                                int top, int width, int height) {
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    return button;
}

inline QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, int left,
                          int top, int width, int height) {
    auto* label = Place<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    return label;
}

// Adds a tab page (page, named name) whose controls stand on a surface of their own, which
// the page returns: where the page is smaller than the controls need (a large scale on a
// small screen), the surface scrolls inside it. The surface is no smaller than its
// controls once SizeSurface has run.
QWidget* AddScrollingPage(QTabWidget* pages, QWidget*& page, const char* name,
                          const QString& caption);
// The surface of a page made by AddScrollingPage as large as its controls reach.
void SizeSurface(QWidget* page);

// Page texts have CR LF line breaks; the text boxes hold LF.
QString ToDisplay(const std::string& text);
QString FromDisplay(QString text);
