/*
 * Posts balanced sets of debit and credit articles as automatic vouchers, and replaces, looks up
 * and deletes them. An article list is first checked and stripped of zero amounts, then a header
 * goes into HeadS and the articles into Sanad, tied together by A_Num stored as Sanad.Num. Posting
 * takes new numbers under a lock, while replacing reuses the numbers it is given. Nothing here
 * begins or commits a transaction, so the caller must hold one around each write.
 */
#include "accounting/VoucherPost.h"

#include "common/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace tavrik::database {

using db::DbError;
using db::Query;

// The numbers are not reserved: a second call before the header is inserted returns the same pair.
PostedVoucher NextVoucherNumbers(db::Connection& c)
{
    // The update locks the counter row (PostgreSQL) or takes the write lock (SQLite) until
    // the transaction ends; the numbers then follow what HeadS holds, also when a voucher was
    // given a number of its own choosing.
    Query(c, QStringLiteral("UPDATE Sanad_NumLock SET LastNum = LastNum + 1 WHERE Id = 1")).exec();
    // Each maximum is taken on its own, so the two numbers can drift apart: with M_Num up to 50
    // and A_Num up to 8, the answer is 51 and 9. An empty HeadS gives 1 and 1.
    Query q(c,
            QStringLiteral("SELECT COALESCE(MAX(M_Num), 0) + 1 AS M, COALESCE(MAX(A_Num), 0) + 1 "
                           "AS A FROM HeadS"));
    q.first();
    return {q[u"M"].toInt(), q[u"A"].toInt()};
}

namespace {

// The articles that are posted: those above zero. Throws when they cannot make a voucher.
QList<VoucherArticle> checkedArticles(const QList<VoucherArticle>& articles)
{
    Currency debit, credit;
    QList<VoucherArticle> posted;
    for (const VoucherArticle& a : articles) {
        // Without this check a debit of -50 and a credit of -50 would pass as balanced.
        if (a.amount < Currency())
            throw DbError(DbError::Kind::CheckViolation,
                          QStringLiteral("a voucher article of account %1 has a negative amount")
                              .arg(a.accCode));
        if (a.amount.isZero())
            continue;
        (a.credit ? credit : debit) += a.amount;
        posted << a;
    }
    // Must be tested apart from the balance, since an empty list has equal sums of zero.
    if (posted.isEmpty())
        throw DbError(DbError::Kind::Other, QStringLiteral("a voucher without any amount"));
    if (debit != credit)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("the voucher does not balance: debit %1, credit %2")
                          .arg(debit.toString(), credit.toString()));
    return posted;
}

// Starts the voucher open, with the totals of one that has no articles yet; the table triggers
// bring them up to date as articles arrive.
void insertHeader(db::Connection& c, const PostedVoucher& v, const QDateTime& date,
                  const QString& note)
{
    Query(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, "
                            "T_BESTAN, Note) VALUES (:A, :M, :D, 0, 1, 0, 0, :N)"))
        .bind(QStringLiteral("A"), v.aNum)
        .bind(QStringLiteral("M"), v.mNum)
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"), note)
        .exec();
}

void insertArticles(db::Connection& c, int aNum, const QList<VoucherArticle>& posted,
                    std::int64_t linkId)
{
    Query ins(c,
              QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, NOTE, Edit_FLag, "
                             "Auto_Create, Type, Act_Code, tarikh) VALUES (:Num, :Acc, :Bd, :Bs, "
                             ":Note, 1, 1, :Type, :Link, :T)"));
    const QDateTime now = Clock::now();
    for (const VoucherArticle& a : posted) {
        // A credit of 250 is stored as BEDEH 0, BESTAN 250 and Type 1. Longer notes are cut to 240
        // characters rather than refused.
        ins.bind(QStringLiteral("Num"), aNum)
            .bind(QStringLiteral("Acc"), a.accCode)
            .bind(QStringLiteral("Bd"), a.credit ? Currency() : a.amount)
            .bind(QStringLiteral("Bs"), a.credit ? a.amount : Currency())
            .bind(QStringLiteral("Note"), a.note.left(240))
            .bind(QStringLiteral("Type"), a.credit ? 1 : 0)
            .bind(QStringLiteral("Link"), qlonglong(linkId))
            .bind(QStringLiteral("T"), now)
            .exec();
    }
}

} // namespace

PostedVoucher PostAutomaticVoucher(db::Connection& c, const QDateTime& date, const QString& note,
                                   const QList<VoucherArticle>& articles, std::int64_t linkId)
{
    // Checked before numbering, so a rejected list never takes the numbering lock.
    const QList<VoucherArticle> posted = checkedArticles(articles);
    const PostedVoucher v = NextVoucherNumbers(c);
    insertHeader(c, v, date, note);
    insertArticles(c, v.aNum, posted, linkId);
    return v;
}

// Does not look at Fiexd, so the caller has to ask VoucherIsFixed first.
void ReplaceAutomaticVoucher(db::Connection& c, const PostedVoucher& v, const QDateTime& date,
                             const QString& note, const QList<VoucherArticle>& articles,
                             std::int64_t linkId)
{
    // Runs before the delete, so a rejected list leaves the old articles in place.
    const QList<VoucherArticle> posted = checkedArticles(articles);
    Query(c, QStringLiteral("DELETE FROM Sanad WHERE Num = :A"))
        .bind(QStringLiteral("A"), v.aNum)
        .exec();
    Query u(c, QStringLiteral("UPDATE HeadS SET User_Date = :D, Note = :N WHERE A_Num = :A"));
    u.bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"), note)
        .bind(QStringLiteral("A"), v.aNum)
        .exec();
    // No updated row means the header is gone; only then is v.mNum used.
    if (u.rowsAffected() == 0)
        insertHeader(c, v, date, note);
    insertArticles(c, v.aNum, posted, linkId);
}

// A missing voucher and a NULL Fiexd both answer false.
bool VoucherIsFixed(db::Connection& c, int aNum)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE A_Num = :A AND "
                                        "COALESCE(Fiexd, 0) = 1"),
                         {{QStringLiteral("A"), db::Value(aNum)}})
               .toInt() > 0;
}

PostedVoucher VoucherNumbers(db::Connection& c, int aNum)
{
    Query q(c, QStringLiteral("SELECT M_Num FROM HeadS WHERE A_Num = :A"));
    q.bind(QStringLiteral("A"), aNum);
    if (!q.first())
        return {0, aNum};
    return {q.at(0).toInt(), aNum};
}

// Does nothing when the key matches no rows, and does not check whether the voucher is fixed.
void DeleteVoucher(db::Connection& c, int aNum)
{
    Query(c, QStringLiteral("DELETE FROM Sanad WHERE Num = :A"))
        .bind(QStringLiteral("A"), aNum)
        .exec();
    Query(c, QStringLiteral("DELETE FROM HeadS WHERE A_Num = :A"))
        .bind(QStringLiteral("A"), aNum)
        .exec();
}

} // namespace tavrik::database
