#pragma once

// The voucher procedures as the tests call them, and the check that the books add up: every
// header's totals are the sums of its articles, its balance flag says whether they are equal,
// every issued voucher balances and no article is left without its header.

#include "accounting/Voucher.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <gtest/gtest.h>

namespace tavrik::test {

inline int NewHeads(db::Connection& c, int number)
{
    db::StoredProc sp(c, QStringLiteral("New_Heads;1"));
    sp.param(QStringLiteral("Sg_NuSanad")) = number;
    sp.execProc();
    return sp.returnValue();
}

// A hand-made article on voucher `mNum`; its id.
inline qint64 AddArticle(db::Connection& c, int mNum, const char* acc, bool credit, Currency amount,
                         const char* note)
{
    db::StoredProc sp(c, QStringLiteral("N_Sanad_Record;1"));
    sp.param(QStringLiteral("Num")) = accounting::ReadVoucherHeader(c, mNum).value().aNum;
    sp.param(QStringLiteral("Acc_Code")) = QString::fromLatin1(acc);
    sp.param(QStringLiteral("Type")) = credit ? 1 : 0;
    sp.param(QStringLiteral("price")) = amount;
    sp.param(QStringLiteral("NOTE")) = QString::fromUtf8(note);
    sp.param(QStringLiteral("message")) = 0;
    sp.execProc();
    return sp.param(QStringLiteral("New_ID")).asInt64();
}

// Sodore_Sanad's Mes; the issue date when `date` is valid.
inline int IssueVoucher(db::Connection& c, int mNum, const QDate& date = {})
{
    db::StoredProc sp(c, QStringLiteral("Sodore_Sanad;1"));
    sp.param(QStringLiteral("M_Num")) = mNum;
    if (date.isValid())
        sp.param(QStringLiteral("S_Date")) = date;
    sp.execProc();
    return sp.param(QStringLiteral("Mes")).asInteger();
}

// De_Sodore_Sanad's Msg.
inline int UnissueVoucher(db::Connection& c, int mNum, bool delVb = true)
{
    db::StoredProc sp(c, QStringLiteral("De_Sodore_Sanad;1"));
    sp.param(QStringLiteral("M_Num")) = mNum;
    sp.param(QStringLiteral("Del_VB")) = delVb;
    sp.execProc();
    return sp.param(QStringLiteral("Msg")).asInteger();
}

// TransferSanad or CopySanad (with the ids of the ticked articles); the answer.
inline int MoveOrCopy(db::Connection& c, const char* proc, int src, int dest, bool build,
                      const QList<qint64>& ids = {})
{
    db::StoredProc sp(c, QString::fromLatin1(proc));
    sp.param(QStringLiteral("SurcNum")) = src;
    sp.param(QStringLiteral("DestNum")) = dest;
    sp.param(QStringLiteral("BuildDestIfNotExists")) = build;
    if (QLatin1String(proc).startsWith(u"Copy"))
        sp.param(QStringLiteral("Articles")) = accounting::JoinArticleIds(ids);
    sp.execProc();
    return sp.returnValue();
}

// The number of headers checked.
inline int ExpectBooksAddUp(db::Connection& c)
{
    db::Query q(
        c, QStringLiteral("SELECT H.M_Num, H.T_BEDEH, H.T_BESTAN, H.Balance, H.Fiexd, "
                          "(SELECT COALESCE(SUM(BEDEH), 0) FROM Sanad S WHERE S.Num = H.A_Num), "
                          "(SELECT COALESCE(SUM(BESTAN), 0) FROM Sanad S WHERE S.Num = H.A_Num) "
                          "FROM HeadS H"));
    q.exec();
    int headers = 0;
    while (q.next()) {
        SCOPED_TRACE(q.at(0).toInt());
        ++headers;
        EXPECT_EQ(q.at(1).toCurrency(), q.at(5).toCurrency());
        EXPECT_EQ(q.at(2).toCurrency(), q.at(6).toCurrency());
        EXPECT_EQ(q.at(3).toInt() == 1, q.at(1).toCurrency() == q.at(2).toCurrency());
        if (q.at(4).toInt() == 1) {
            EXPECT_EQ(q.at(1).toCurrency(), q.at(2).toCurrency());
        }
    }
    EXPECT_EQ(db::Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM Sanad S WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM HeadS H WHERE H.A_Num = "
                                                  "S.Num)"))
                  .toInt(),
              0);
    return headers;
}

} // namespace tavrik::test
