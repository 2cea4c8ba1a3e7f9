#pragma once

// Small text tests and transformations shared by dialogs, lists and the login.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

namespace tavrik {

// True as soon as the text holds a character other than 'A'..'Z', 'a'..'z', space, comma or
// full stop (digits count as non-Latin); false for an empty text. Decides the layout
// direction of the message boxes.
bool HasNonLatinText(QStringView Text);

// True when the text is not empty, every character is a digit, '-' or '.', and it holds at
// most one '.' (several minus signs anywhere pass).
bool IsNumericText(QStringView Text);

// For a 15-character "ddd.ddd.ddd.ddd": each numeric 3-character group must lie in 0..255
// (else false); the text becomes the numeric groups without leading zeros, joined by '.'.
// Groups that are not numeric (padded with blanks) are skipped. Other texts answer false.
bool NormalizeIPAddress(QString& Address);

// EAN-13: for a text of at least 13 characters whose first 12 are digits, computes the check
// digit. With SetDigit it is put in place of the 13th character and the answer is true; without
// it the code stays as it is and the answer is whether the 13th character is that digit. A text
// of 12 characters or fewer, or one whose first 12 are not all digits, is left alone: false.
bool CheckEan13Digit(QString& Code, bool SetDigit = true);
// The check digit of the first 12 digits (callers make sure they are digits).
int Ean13CheckDigit(QStringView first12);

// The words of a filter text: split at spaces, '+' and '-', empty pieces dropped.
QStringList FilterWords(QStringView Text);
// The filter expression of the words: Field LIKE '*w1*' AND Field LIKE '*w2*' ... with quotes
// doubled inside each pattern; empty for a blank text.
QString WordsFilterExpression(QStringView Text, const QString& FieldName);

// Keyed byte-wise scrambler: each result byte is the text byte XOR bits 8..15 of the running
// key; then key := (result byte + key) x Multiplier + Addend, wrapping in 64 bits.
void ScrambleText(const QByteArray& Text, QByteArray& Result, std::uint64_t StartKey,
                  std::uint64_t Multiplier, std::uint64_t Addend);
QByteArray ScrambleText(const QByteArray& Text, std::uint64_t StartKey, std::uint64_t Multiplier,
                        std::uint64_t Addend);

} // namespace tavrik
