#pragma once

// A visitor's commission on one working invoice, by the wage kind of his agreement: a fixed
// amount or a percentage of the invoice amount, from one rate or from the step the invoice
// amount falls in, or computed by the server. Every commission computed here is rounded half
// to even to whole rials.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <array>

namespace tavrik::app {

// The steps of a stepped wage: thresholds ST1..ST10 and values PP1..PP10.
struct WageSteps
{
    std::array<Currency, 10> threshold{};
    std::array<Currency, 10> value{};
};

// The value of the step an amount falls in: the first step j with amount <= ST j or whose
// next threshold is 0; an amount above the tenth threshold takes step 10.
Currency SteppedRate(const WageSteps& steps, Currency amount);

// The commission of the three letters (base 'F', shape 'D' percentage or 'P' amount, kind
// 'Y' one rate or 'P' stepped) for an invoice amount; `rate` is the one rate or the chosen
// step's value. Other letters give 0 (the 'K' base is the server's).
Currency CommissionOf(QChar base, QChar shape, QChar kind, Currency amount, Currency rate);

// The commission of the visitor V_Code on the working invoice; when the visitor has a wage
// kind, `description` becomes "محاسبه كارمزد مربوطه".
Currency CalcVisitorWage(db::Connection& c, std::int64_t tmpFactorId, const QString& V_Code,
                         QString& description, const QDate& invoiceDate);

namespace WageTexts {
inline const QString Calculated = QStringLiteral("محاسبه كارمزد مربوطه");
inline const QString EmptyInvoice = QStringLiteral("جدول فاكتور شما داراي هيچ مقداري نيست");
} // namespace WageTexts

} // namespace tavrik::app
