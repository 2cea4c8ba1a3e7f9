#pragma once

// An issued counter invoice as the retail invoice viewer shows it: the header, the lines and
// the five totals below the grid.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVector>
#include <optional>

namespace tavrik::documents {

struct RetailReviewLine
{
    QString A_Name, K_Name1, R_Unit1_2;
    Quantity K_Qty1, K_Qty2;
    Currency Price_Retail, Sum_Takhfif, Tax;
    Currency Sum_Price; // the line's amount less its discount plus its tax
};

struct RetailReview
{
    int R_Nu = 0;
    qint64 R_ID = 0;
    QString R_FDate, B_Name, Debit_AccCode, R_Note;
    int NuSanad = 0, Nu_Havaleh = 0;
    Currency SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, Tot_Ka;
    QVector<RetailReviewLine> lines;

    // The totals below the grid.
    Currency takhfif() const { return UnTakhfif + SumTakhfif; }
    Currency total() const
    {
        return SumPrice + Sum_Tax + Tot_Af - (Tot_Ka + UnTakhfif + SumTakhfif);
    }
};

// The invoice of sequence number `rNu`, or none when there is no such invoice. Throws DbError.
std::optional<RetailReview> ReadRetailReview(db::Connection& c, int rNu);

} // namespace tavrik::documents
