#pragma once

// Bar patterns of the barcodes templates print.

#include "platform/report/ReportModel.h"

#include <QString>
#include <vector>

namespace tavrik::report {

struct BarcodePattern
{
    std::vector<bool> modules; // true: a dark module
    std::vector<bool> guard;   // modules of guard bars (drawn longer under the text)
    QString text;              // the human-readable line
    int quietModules = 10;     // blank modules wanted on each side
};

// EAN-13 from 12 digits (the check digit is added) or 13 (the check digit must be right).
// Throws ReportError for anything else.
BarcodePattern encodeEan13(const QString& digits);
// Code 128 of printable ASCII text, code sets B and C (digit runs) chosen for the shortest
// pattern. Throws ReportError for an empty text or a character outside 32..126.
BarcodePattern encodeCode128(const QString& text);
BarcodePattern encodeBarcode(BarcodeType type, const QString& text);

// The EAN-13 check digit of 12 digits.
int ean13CheckDigit(const QString& twelveDigits);

} // namespace tavrik::report
