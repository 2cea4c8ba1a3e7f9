#pragma once

// Loyalty points turned into an invoice deduction by the active points scheme: a scheme gives
// GainedCredit rials for every RequirePoint points; the points box moves in whole steps and
// never past the customer's points.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "retail/procedures/retail_issue.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrik::retail {

struct PointScheme
{
    int NP_ID = 0;
    int RequirePoint = 0;
    Currency GainedCredit;
};

// The first active "DI" scheme valid at `now` with a positive step and discount.
std::optional<PointScheme> GetActivePointScheme(db::Connection& server, const QDateTime& now);
// The active points item (OU of use type 4).
bool PointsItemExists(db::Connection& server);

struct GuyScore
{
    bool found = false;
    QString name; // Print_Title, else G_Name
    std::optional<int> LoyaltyScore;
};
GuyScore ReadGuyScore(db::Connection& server, const QString& guyCode);

// The points row already on an invoice under correction.
struct UsedPoints
{
    int SUsedPoint = 0;
    Currency OU_Price;
};
std::optional<UsedPoints> ReadUsedPoints(db::Connection& invoice, qint64 tmpHFId);

// Up: the next multiple of the step, unless it passes `max`; Down: one step less, not below 0.
int PointsUp(int points, int step, int max);
int PointsDown(int points, int step);
// The largest multiple of the step not above `points` (0 for a step of 0).
int WholeStepPoints(int points, int step);
// floor(points / step) x credit per step.
Currency PointsDiscount(int points, int step, Currency creditPerStep);

// "طرح تبدیل %d امتیاز به  %s  ریال تخفیف فعال است."
QString PointSchemeText(const PointScheme& s);

// The points an issued invoice's points deduction used (its D_RetailOU rows' SUsedPoint).
int UsedPointsOfInvoice(db::Connection& server, int rNu);
// Inside the transaction: the points the invoice used come off its customer. A
// customer who no longer has them (spent meanwhile at another station) refuses the issue
// with a DbError, which rolls it back whole.
void TakeUsedPoints(db::Connection& server, const database::IssuedInvoiceRef& invoice);
// Inside a correction's or deletion's transaction, before the invoice's rows go: the points
// the invoice used go back to its customer.
void GiveBackUsedPoints(db::Connection& server, const database::IssuedInvoiceRef& invoice);
// Installs the two above as the and the take-back's points hooks.
void InstallPointsHooks();

namespace PointTexts {
inline const QString BadPoints = QStringLiteral("تعداد امتیاز را بصورت صحیح انتخاب نمایید");
inline const QString RowDesc = QStringLiteral("تبدیل امتیاز به تخفیف");
inline const QString NotEnoughPoints =
    QStringLiteral("امتیاز مشتری برای تخفیف این فاکتور کافی نیست");
} // namespace PointTexts

} // namespace tavrik::retail
