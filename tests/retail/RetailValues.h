#pragma once

// Values the retail tests write often: a quantity from its text, and the label scale they
// weigh with.

#include "common/Money.h"
#include "retail/ScanBox.h"

#include <QString>

namespace tavrik::test {

// A quantity written as text ("2.5"); the text must be one.
inline Quantity q3(const char* s)
{
    return *Quantity::parse(QString::fromUtf8(s));
}

// A 13-digit barcode of the prefix, the goods' technical code in 5 digits, kilograms in 2 and
// grams in 3, and a check digit.
inline retail::WeightBarcodeLayout LabelScale(const char* prefix = "21")
{
    retail::WeightBarcodeLayout w;
    w.active = true;
    w.prefix = QString::fromLatin1(prefix);
    w.barLen = 13;
    w.kCodeSP = 3;
    w.kCodeLen = 5;
    w.weightLen = 5;
    w.intSP = 8;
    w.intLen = 2;
    w.decSP = 10;
    w.decLen = 3;
    return w;
}

} // namespace tavrik::test
