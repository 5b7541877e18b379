// What the window's tabs share: the font, placing controls where the design has them, and
// the page text as the text boxes hold it. For the window's own units alone.
#pragma once

#include <string>

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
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

// Page texts have CR LF line breaks; the text boxes hold LF.
QString ToDisplay(const std::string& text);
QString FromDisplay(QString text);
