#pragma once

// The bytes of the two-line, 20-column customer display (ESC/POS customer-display commands):
// form feed clears it, ESC "QA" writes the upper line, ESC "QB" the lower one, ESC "QD" a
// scrolling text; each text ends with CR.

#include <QByteArray>
#include <QString>

namespace tavrik::retail {

inline const QString kDisplayIdleText = QStringLiteral("Quorvant");

// The total on the lower line and the last unit price on the upper one, each padded to 14
// characters (longer texts are not cut) and followed by "R".
QByteArray DisplayTotalBytes(QString last, const QString& total);
// A scrolling text after clearing the display.
QByteArray DisplayScrollBytes(const QString& text);
inline QByteArray DisplayClearByte()
{
    return QByteArray(1, '\x0c');
}

} // namespace tavrik::retail
