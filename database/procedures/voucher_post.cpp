/*
 * Checks a list of debit and credit articles, takes the next two voucher numbers and writes one
 * HeadS row followed by its Sanad rows. All the checks come before the first statement, so a
 * rejected list never takes the numbering lock. Nothing here begins or commits a transaction; the
 * caller's must span the whole call, or the lock would not cover the inserts.
 */
#include "database/procedures/voucher_post.h"

#include "common/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace tavrik::database {

using db::DbError;
using db::Query;

PostedVoucher NextVoucherNumbers(db::Connection& c)
{
    // The update locks the counter row (PostgreSQL) or takes the write lock (SQLite) until
    // the transaction ends; the numbers then follow what HeadS holds, also when a voucher was
    // given a number of its own choosing.
    Query(c, QStringLiteral("UPDATE Sanad_NumLock SET LastNum = LastNum + 1 WHERE Id = 1")).exec();
    // The two maxima are taken separately, so the numbers can differ: M_Num up to 7 and A_Num up
    // to 9 give 8 and 10. An empty HeadS gives 1 and 1.
    Query q(c,
            QStringLiteral("SELECT COALESCE(MAX(M_Num), 0) + 1 AS M, COALESCE(MAX(A_Num), 0) + 1 "
                           "AS A FROM HeadS"));
    // An aggregate without GROUP BY yields exactly one row, even from an empty table.
    q.first();
    // The order must follow PostedVoucher, mNum first; both are int, so a swap would still
    // compile.
    return {q[u"M"].toInt(), q[u"A"].toInt()};
}

PostedVoucher PostAutomaticVoucher(db::Connection& c, const QDateTime& date, const QString& note,
                                   const QList<VoucherArticle>& articles, std::int64_t linkId)
{
    Currency debit, credit;
    QList<VoucherArticle> posted;
    for (const VoucherArticle& a : articles) {
        if (a.amount < Currency())
            throw DbError(DbError::Kind::CheckViolation,
                          QStringLiteral("a voucher article of account %1 has a negative amount")
                              .arg(a.accCode));
        if (a.amount.isZero())
            continue;
        (a.credit ? credit : debit) += a.amount;
        posted << a;
    }
    if (posted.isEmpty())
        throw DbError(DbError::Kind::Other, QStringLiteral("a voucher without any amount"));
    // Debit 100 against credits 60 and 40 passes; against 60 alone it throws.
    if (debit != credit)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("the voucher does not balance: debit %1, credit %2")
                          .arg(debit.toString(), credit.toString()));

    const PostedVoucher v = NextVoucherNumbers(c);
    Query(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, "
                            "T_BESTAN, Note) VALUES (:A, :M, :D, 0, 1, 0, 0, :N)"))
        .bind(QStringLiteral("A"), v.aNum)
        .bind(QStringLiteral("M"), v.mNum)
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"), note)
        .exec();
    // Num takes aNum, not the mNum users see. The statement is prepared once and rebound per
    // article.
    Query ins(c,
              QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, NOTE, Edit_FLag, "
                             "Auto_Create, Type, Act_Code, tarikh) VALUES (:Num, :Acc, :Bd, :Bs, "
                             ":Note, 1, 1, :Type, :Link, :T)"));
    // Read once, so all the articles carry the same tarikh; the header takes the caller's date
    // instead.
    const QDateTime now = Clock::now();
    for (const VoucherArticle& a : posted) {
        ins.bind(QStringLiteral("Num"), v.aNum)
            .bind(QStringLiteral("Acc"), a.accCode)
            .bind(QStringLiteral("Bd"), a.credit ? Currency() : a.amount)
            .bind(QStringLiteral("Bs"), a.credit ? a.amount : Currency())
            .bind(QStringLiteral("Note"), a.note.left(240))
            .bind(QStringLiteral("Type"), a.credit ? 1 : 0)
            .bind(QStringLiteral("Link"), qlonglong(linkId))
            .bind(QStringLiteral("T"), now)
            .exec();
    }
    return v;
}

} // namespace tavrik::database
