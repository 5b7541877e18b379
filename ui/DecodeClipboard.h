// What the clipboard and a drop hand over, as the decode tab reads it. For the window's own
// units alone.
#pragma once

#include <QByteArray>

class QMimeData;

// Asked for as bytes where the system hands them over as they are (the UTF-8 string of X11,
// the UTF-8 text of Wayland, a drop's text): a text of pages held as 16-bit characters as
// well would take three times the room of the bytes.
QByteArray MimeText(const QMimeData& data);

// The HTML as the program that copied it wrote it: UTF-8 or UTF-16, which the reading tells.
QByteArray MimeHtml(const QMimeData& data);
