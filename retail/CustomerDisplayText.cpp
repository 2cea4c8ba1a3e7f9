/*
 * Each message starts with a form feed, so it replaces whatever the display was showing.
 */
#include "retail/CustomerDisplayText.h"

namespace tavrik::retail {

namespace {

constexpr char kEsc = 27;
constexpr char kCr = 13;
constexpr char kFf = 12;

// The display takes single bytes; anything outside Latin-1 becomes '?'.
QByteArray bytes(const QString& s)
{
    return s.toLatin1();
}

} // namespace

QByteArray DisplayTotalBytes(QString last, const QString& total)
{
    // An empty last price becomes 0 only beside a total of "0"; beside another total it stays
    // blank.
    if (last.isEmpty() && total == u"0")
        last = QStringLiteral("0");
    QByteArray out(1, kFf);
    out += kEsc;
    // The label's 5 characters, 14 of padding and "R" fill the 20 columns.
    out += "QBTot :" + bytes(total.leftJustified(14, u' ')) + 'R' + kCr;
    out += kEsc;
    out += "QALast:" + bytes(last.leftJustified(14, u' ')) + 'R' + kCr;
    return out;
}

QByteArray DisplayScrollBytes(const QString& text)
{
    QByteArray out(1, kFf);
    out += kEsc;
    out += "QD" + bytes(text) + kCr;
    return out;
}

} // namespace tavrik::retail
