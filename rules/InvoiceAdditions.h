#pragma once

// One addition or deduction item of an invoice, as the payment of a sale and the invoices and
// money documents that carry additions and deductions hold it.

#include "common/Money.h"

#include <QString>

namespace tavrik::retail {

struct OURow
{
    Currency EKPrice;
    QString EKName;
    int EKKind = 1; // 1 addition, 0 deduction
    int EKOUId = 0;
    Currency EKViewDefValue;
    QString EKViewDefKind = QStringLiteral("P");
};

} // namespace tavrik::retail
