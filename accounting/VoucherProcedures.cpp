// The voucher window's server procedures: a new empty voucher (New_Heads), an article added,
// replaced or deleted (N_Sanad_Record, Edit_Sanad_Record, D_Sanad_Record), the issue and its
// undoing (Sodore_Sanad, De_Sodore_Sanad), the merge of a voucher into another and the copy of
// chosen articles (TransferSanad, CopySanad) and the deletion of an empty voucher
// (Del_Empty_Sanad). Each call is one transaction; a refusal writes nothing. The header totals
// and balance follow the articles through the triggers of the voucher tables, so none of these
// writes them.
#include "accounting/Voucher.h"
#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <optional>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::db::DbError;
using tavrik::db::ProcContext;
using tavrik::db::Query;

namespace tavrik::accounting {
namespace {

struct HeadRow
{
    int aNum = 0;
    int mNum = 0;
    bool fixed = false;
};

std::optional<HeadRow> headByNumber(db::Connection& c, int mNum)
{
    Query q(c, QStringLiteral("SELECT A_Num, M_Num, COALESCE(Fiexd, 1) AS F FROM HeadS WHERE "
                              "M_Num = :M"));
    q.bind(QStringLiteral("M"), mNum);
    if (!q.first())
        return std::nullopt;
    return HeadRow{q.at(0).toInt(), q.at(1).toInt(), q.at(2).toInt() == 1};
}

std::optional<HeadRow> headByArticleKey(db::Connection& c, int aNum)
{
    Query q(c, QStringLiteral("SELECT A_Num, M_Num, COALESCE(Fiexd, 1) AS F FROM HeadS WHERE "
                              "A_Num = :A"));
    q.bind(QStringLiteral("A"), aNum);
    if (!q.first())
        return std::nullopt;
    return HeadRow{q.at(0).toInt(), q.at(1).toInt(), q.at(2).toInt() == 1};
}

int intParam(const ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? 0 : c.in(name).toInt();
}

QString textParam(const ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? QString() : c.in(name).toString();
}

// A new empty open voucher numbered `mNum` (0: the next number), dated today; its article key
// is the next one. Answers the number, or the refusal (-3 out of range, -2 taken).
int createHeader(db::Connection& c, int mNum, const QDate& day = Clock::today())
{
    if (mNum < 0 || mNum > kLargestVoucherNumber)
        return -3;
    const database::PostedVoucher next = database::NextVoucherNumbers(c);
    const int number = mNum == 0 ? next.mNum : mNum;
    if (headByNumber(c, number))
        return -2;
    Query(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, "
                            "T_BESTAN) VALUES (:A, :M, :D, 0, 1, 0, 0)"))
        .bind(QStringLiteral("A"), next.aNum)
        .bind(QStringLiteral("M"), number)
        .bind(QStringLiteral("D"), QDateTime(day, QTime(0, 0)))
        .exec();
    return number;
}

// The account of a hand-made article: it must exist and take articles.
void checkPostable(db::Connection& c, const QString& acc)
{
    Query q(c, QStringLiteral("SELECT Acc_Level, Has_Child FROM Accounting_Code WHERE Acc_Code = "
                              ":C"));
    q.bind(QStringLiteral("C"), acc);
    if (!q.first())
        throw DbError(DbError::Kind::ForeignKeyViolation,
                      QStringLiteral("account %1 does not exist").arg(acc));
    if (q.at(0).toInt() < 3 || q.at(1).toInt() != 0)
        throw DbError(DbError::Kind::CheckViolation,
                      QStringLiteral("account %1 does not take voucher articles").arg(acc));
}

struct ArticleInput
{
    QString acc;
    bool credit = false;
    Currency amount;
    QString comment, expenseCenter, note;
};

ArticleInput readArticle(const ProcContext& c)
{
    ArticleInput a;
    a.acc = textParam(c, "Acc_Code").trimmed();
    a.credit = !c.in("Type").isNull() && c.in("Type").toInt() != 0;
    a.amount = c.in("price").isNull() ? Currency() : c.in("price").toCurrency();
    a.comment = textParam(c, "Comment");
    a.expenseCenter = textParam(c, "ExpenseCenter").trimmed();
    a.note = textParam(c, "NOTE").trimmed();
    if (a.amount < Currency())
        throw DbError(DbError::Kind::CheckViolation,
                      QStringLiteral("a voucher article cannot have a negative amount"));
    if (a.note.size() > kArticleNoteLength)
        throw DbError(DbError::Kind::CheckViolation,
                      QStringLiteral("the article text is longer than %1 characters")
                          .arg(kArticleNoteLength));
    if (a.expenseCenter.size() > 5)
        throw DbError(DbError::Kind::CheckViolation,
                      QStringLiteral("the expense centre code is longer than 5 characters"));
    return a;
}

qint64 insertArticle(db::Connection& c, int aNum, const ArticleInput& a)
{
    Query ins(c, QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, NOTE, Comment, "
                                "Edit_FLag, ExpenseCenter, Auto_Create, Type, Act_Code, tarikh) "
                                "VALUES (:Num, :Acc, :Bd, :Bs, :Note, :Cm, 0, :Ex, 0, :T, NULL, "
                                ":Now) RETURNING ID"));
    ins.bind(QStringLiteral("Num"), aNum)
        .bind(QStringLiteral("Acc"), a.acc)
        .bind(QStringLiteral("Bd"), a.credit ? Currency() : a.amount)
        .bind(QStringLiteral("Bs"), a.credit ? a.amount : Currency())
        .bind(QStringLiteral("Note"), a.note)
        .bind(QStringLiteral("Cm"), db::textOrNull(a.comment))
        .bind(QStringLiteral("Ex"), db::textOrNull(a.expenseCenter))
        .bind(QStringLiteral("T"), a.credit ? 1 : 0)
        .bind(QStringLiteral("Now"), Clock::now());
    ins.first();
    return ins.at(0).toInt64();
}

// The voucher of a destination number: an existing open one, or a new one when `build`.
// Answers its article key, or the refusal (-1 issued, -2 missing, -3 not made).
int destinationKey(db::Connection& c, int destNum, bool build)
{
    if (const auto d = headByNumber(c, destNum))
        return d->fixed ? -1 : d->aNum;
    if (!build)
        return -2;
    if (createHeader(c, destNum) != destNum)
        return -3;
    return headByNumber(c, destNum)->aNum;
}

struct ArticleRow
{
    int num = 0;
    QString acc;
    bool credit = false;
    Currency debit, creditAmount;
    bool automatic = false;
};

std::optional<ArticleRow> articleById(db::Connection& c, qint64 id)
{
    Query q(c, QStringLiteral("SELECT Num, Acc_Code, Type, BEDEH, BESTAN, Edit_FLag, Auto_Create "
                              "FROM Sanad WHERE ID = :I"));
    q.bind(QStringLiteral("I"), qlonglong(id));
    if (!q.first())
        return std::nullopt;
    ArticleRow r;
    r.num = q.at(0).toInt();
    r.acc = q.at(1).toString().trimmed();
    r.credit = q.at(2).toInt() != 0;
    r.debit = q.at(3).toCurrency();
    r.creditAmount = q.at(4).toCurrency();
    r.automatic = q.at(5).toInt() == 1 || q.at(6).toInt() == 1;
    return r;
}

bool reconciled(db::Connection& c, qint64 id)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM D_VB WHERE Sanad_ID = :I AND "
                                        "Verified = 1"),
                         {{QStringLiteral("I"), db::Value(qlonglong(id))}})
               .toInt() > 0;
}

} // namespace
} // namespace tavrik::accounting

using namespace tavrik::accounting;

// A new empty voucher: Sg_NuSanad its number, 0 for the next one; Sg_Date_Sanad its day, today
// when not given. Answers the number, -3 for a number out of range, -2 for one already taken.
REGISTER_PROCEDURE(New_Heads, {{"Sg_NuSanad", In, Int}, {"Sg_Date_Sanad", In, DateTime}},
                   [](ProcContext& c) {
                       const QDateTime day = c.in("Sg_Date_Sanad").isNull()
                                                 ? QDateTime()
                                                 : c.in("Sg_Date_Sanad").toDateTime();
                       const int rv = createHeader(c.connection(), intParam(c, "Sg_NuSanad"),
                                                   day.isValid() ? day.date() : Clock::today());
                       if (rv < 0)
                           c.refuse(rv);
                       else
                           c.setReturn(rv);
                   });

// One hand-made article of the open voucher whose article key is Num; New_ID answers its id.
// A refusal is a server error: the voucher missing or issued, an account that takes no
// articles, a negative amount, a text too long.
REGISTER_PROCEDURE(N_Sanad_Record,
                   {{"Num", In, Int},
                    {"Acc_Code", In, Text},
                    {"Type", In, Int},
                    {"price", In, Money},
                    {"Comment", In, Text},
                    {"ExpenseCenter", In, Text},
                    {"NOTE", In, Text},
                    {"message", In, Int},
                    {"New_ID", Out, Int64}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const ArticleInput a = readArticle(c);
                       const auto h = headByArticleKey(db, intParam(c, "Num"));
                       if (!h)
                           throw DbError(DbError::Kind::ForeignKeyViolation,
                                         QStringLiteral("the voucher does not exist"));
                       if (h->fixed)
                           throw DbError(DbError::Kind::CheckViolation,
                                         QStringLiteral("the voucher is issued"));
                       checkPostable(db, a.acc);
                       const qint64 id = insertArticle(db, h->aNum, a);
                       c.out(QStringLiteral("New_ID"), tavrik::db::Value(qlonglong(id)));
                       c.setReturn(1);
                   });

// The article ID changed in one step: its texts and amount in place, or, when its account or
// side changes, deleted and stored again (New_ID then names the new row). Answers 1, -1 no
// such article, -2 its voucher is issued, -3 an automatic article's account, side or amount
// would change.
REGISTER_PROCEDURE(Edit_Sanad_Record,
                   {{"ID", In, Int64},
                    {"Acc_Code", In, Text},
                    {"Type", In, Int},
                    {"price", In, Money},
                    {"Comment", In, Text},
                    {"ExpenseCenter", In, Text},
                    {"NOTE", In, Text},
                    {"New_ID", Out, Int64}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const qint64 id = c.in("ID").isNull() ? 0 : c.in("ID").toInt64();
                       const auto old = articleById(db, id);
                       if (!old)
                           return c.refuse(-1);
                       const auto h = headByArticleKey(db, old->num);
                       if (!h || h->fixed)
                           return c.refuse(-2);
                       const ArticleInput a = readArticle(c);
                       const bool moved = a.acc != old->acc || a.credit != old->credit;
                       const Currency oldAmount = old->credit ? old->creditAmount : old->debit;
                       if (old->automatic && (moved || a.amount != oldAmount))
                           return c.refuse(-3);
                       qint64 newId = id;
                       if (moved) {
                           checkPostable(db, a.acc);
                           Query(db, QStringLiteral("DELETE FROM Sanad WHERE ID = :I"))
                               .bind(QStringLiteral("I"), qlonglong(id))
                               .exec();
                           newId = insertArticle(db, h->aNum, a);
                       } else {
                           Query(db, QStringLiteral("UPDATE Sanad SET BEDEH = :Bd, BESTAN = :Bs, "
                                                    "Comment = :Cm, NOTE = :Note, ExpenseCenter = "
                                                    ":Ex WHERE ID = :I"))
                               .bind(QStringLiteral("Bd"), a.credit ? Currency() : a.amount)
                               .bind(QStringLiteral("Bs"), a.credit ? a.amount : Currency())
                               .bind(QStringLiteral("Cm"), tavrik::db::textOrNull(a.comment))
                               .bind(QStringLiteral("Note"), a.note)
                               .bind(QStringLiteral("Ex"), tavrik::db::textOrNull(a.expenseCenter))
                               .bind(QStringLiteral("I"), qlonglong(id))
                               .exec();
                       }
                       c.out(QStringLiteral("New_ID"), tavrik::db::Value(qlonglong(newId)));
                       c.setReturn(1);
                   });

// Deletes article ID: 1, -1 no such article, -2 its voucher is issued, -3 an automatic one,
// -4 reconciled with the bank.
REGISTER_PROCEDURE(D_Sanad_Record, {{"ID", In, Int64}}, [](ProcContext& c) {
    tavrik::db::Connection& db = c.connection();
    const qint64 id = c.in("ID").isNull() ? 0 : c.in("ID").toInt64();
    const auto a = articleById(db, id);
    if (!a)
        return c.refuse(-1);
    const auto h = headByArticleKey(db, a->num);
    if (!h || h->fixed)
        return c.refuse(-2);
    if (a->automatic)
        return c.refuse(-3);
    if (reconciled(db, id))
        return c.refuse(-4);
    Query(db, QStringLiteral("DELETE FROM Sanad WHERE ID = :I"))
        .bind(QStringLiteral("I"), qlonglong(id))
        .exec();
    c.setReturn(1);
});

// Issues voucher M_Num dated S_Date (kept when NULL). Mes: 1 issued, -1 empty, -2 not
// balanced, -3 no such voucher, -4 issued already, -5 its header's totals are not those of its
// articles (nothing is issued then).
REGISTER_PROCEDURE(Sodore_Sanad, {{"M_Num", In, Int}, {"S_Date", In, Date}, {"Mes", Out, Int}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const auto answer = [&c](int mes) {
                           c.out(QStringLiteral("Mes"), mes);
                           c.setReturn(mes);
                       };
                       // Read under the write lock, so that an article added on another
                       // station cannot slip in between the check and the issue.
                       Query(db, QStringLiteral("UPDATE HeadS SET Fiexd = Fiexd WHERE M_Num = :M"))
                           .bind(QStringLiteral("M"), intParam(c, "M_Num"))
                           .exec();
                       const auto h = headByNumber(db, intParam(c, "M_Num"));
                       if (!h)
                           return answer(-3);
                       if (h->fixed)
                           return answer(-4);
                       Query s(db, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(BEDEH), 0), "
                                                  "COALESCE(SUM(BESTAN), 0) FROM Sanad WHERE Num "
                                                  "= :A"));
                       s.bind(QStringLiteral("A"), h->aNum);
                       s.first();
                       if (s.at(0).toInt() == 0)
                           return answer(-1);
                       const Currency debit = s.at(1).toCurrency(), credit = s.at(2).toCurrency();
                       if (debit != credit)
                           return answer(-2);
                       Query t(db, QStringLiteral("SELECT T_BEDEH, T_BESTAN FROM HeadS WHERE "
                                                  "A_Num = :A"));
                       t.bind(QStringLiteral("A"), h->aNum);
                       t.first();
                       if (t.at(0).toCurrency() != debit || t.at(1).toCurrency() != credit)
                           return answer(-5);
                       Query u(db, QStringLiteral("UPDATE HeadS SET Fiexd = 1, Balance = 1, "
                                                  "User_Date = COALESCE(:D, User_Date) WHERE "
                                                  "A_Num = :A"));
                       if (c.in("S_Date").isNull())
                           u.bindNull(QStringLiteral("D"), tavrik::db::Value::Type::DateTime);
                       else
                           u.bind(QStringLiteral("D"), QDateTime(c.in("S_Date").toDate(), QTime()));
                       u.bind(QStringLiteral("A"), h->aNum).exec();
                       answer(1);
                   });

// Takes voucher M_Num back from issue. Msg: 1 open again, 0 it was not issued, -3 no such
// voucher, -4 it holds reconciled articles and Del_VB is
// not set (with Del_VB the reconciliation of its articles is removed).
REGISTER_PROCEDURE(De_Sodore_Sanad, {{"M_Num", In, Int}, {"Del_VB", In, Bool}, {"Msg", Out, Int}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const auto answer = [&c](int msg) {
                           c.out(QStringLiteral("Msg"), msg);
                           c.setReturn(msg);
                       };
                       const auto h = headByNumber(db, intParam(c, "M_Num"));
                       if (!h)
                           return answer(-3);
                       if (!h->fixed)
                           return answer(0);
                       const bool delVb = !c.in("Del_VB").isNull() && c.in("Del_VB").toBool();
                       const int marks =
                           Query::scalar(db,
                                         QStringLiteral("SELECT COUNT(*) FROM D_VB WHERE "
                                                        "Nu_A_Sanad = :A AND Verified = 1"),
                                         {{QStringLiteral("A"), tavrik::db::Value(h->aNum)}})
                               .toInt();
                       if (marks > 0 && !delVb)
                           return answer(-4);
                       Query(db, QStringLiteral("DELETE FROM D_VB WHERE Nu_A_Sanad = :A"))
                           .bind(QStringLiteral("A"), h->aNum)
                           .exec();
                       Query(db, QStringLiteral("UPDATE HeadS SET Fiexd = 0 WHERE A_Num = :A"))
                           .bind(QStringLiteral("A"), h->aNum)
                           .exec();
                       answer(1);
                   });

// Moves every article of open voucher SurcNum into DestNum (made when missing and
// BuildDestIfNotExists) and removes the emptied source. Answers 5, -1 one of them is issued,
// -2 one is missing, -3 the destination could not be made, -4 a number below 1, -5 the source
// is the destination.
REGISTER_PROCEDURE(TransferSanad,
                   {{"SurcNum", In, Int}, {"DestNum", In, Int}, {"BuildDestIfNotExists", In, Bool}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const int src = intParam(c, "SurcNum"), dest = intParam(c, "DestNum");
                       if (src < 1 || dest < 1)
                           return c.refuse(-4);
                       if (src == dest)
                           return c.refuse(-5);
                       const auto s = headByNumber(db, src);
                       if (!s)
                           return c.refuse(-2);
                       if (s->fixed)
                           return c.refuse(-1);
                       const bool build = !c.in("BuildDestIfNotExists").isNull() &&
                                          c.in("BuildDestIfNotExists").toBool();
                       const int key = destinationKey(db, dest, build);
                       if (key < 0)
                           return c.refuse(key);
                       Query(db, QStringLiteral("UPDATE Sanad SET Num = :D WHERE Num = :S"))
                           .bind(QStringLiteral("D"), key)
                           .bind(QStringLiteral("S"), s->aNum)
                           .exec();
                       Query(db, QStringLiteral("UPDATE D_VB SET Nu_A_Sanad = :D WHERE "
                                                "Nu_A_Sanad = :S"))
                           .bind(QStringLiteral("D"), key)
                           .bind(QStringLiteral("S"), s->aNum)
                           .exec();
                       Query(db, QStringLiteral("DELETE FROM HeadS WHERE A_Num = :S"))
                           .bind(QStringLiteral("S"), s->aNum)
                           .exec();
                       c.setReturn(5);
                   });

// Copies the articles of voucher SurcNum named in Articles (their ids joined by ',') into
// DestNum (made when missing and BuildDestIfNotExists) as hand-made articles. An id of another
// voucher is left out. Answers 5, -1 the destination is issued, -2 a voucher is missing, -3 the
// destination could not be made, -4 a number below 1, -6 the source is the destination.
REGISTER_PROCEDURE(CopySanad,
                   {{"SurcNum", In, Int},
                    {"DestNum", In, Int},
                    {"BuildDestIfNotExists", In, Bool},
                    {"AutoCreateData", In, Bool},
                    {"SanadAllDate", In, Int},
                    {"Articles", In, Text}},
                   [](ProcContext& c) {
                       tavrik::db::Connection& db = c.connection();
                       const int src = intParam(c, "SurcNum"), dest = intParam(c, "DestNum");
                       if (src < 1 || dest < 1)
                           return c.refuse(-4);
                       if (src == dest)
                           return c.refuse(-6);
                       const auto s = headByNumber(db, src);
                       if (!s)
                           return c.refuse(-2);
                       const QList<qint64> ids = ParseArticleIds(textParam(c, "Articles"));
                       {
                           const bool build = !c.in("BuildDestIfNotExists").isNull() &&
                                              c.in("BuildDestIfNotExists").toBool();
                           const int key = destinationKey(db, dest, build);
                           if (key < 0)
                               return c.refuse(key);
                           Query copy(db, QStringLiteral(
                                              "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, "
                                              "NOTE, Comment, Edit_FLag, ExpenseCenter, "
                                              "Auto_Create, Type, Act_Code, tarikh) SELECT :D, "
                                              "Acc_Code, BEDEH, BESTAN, NOTE, Comment, 0, "
                                              "ExpenseCenter, 0, Type, NULL, :Now FROM Sanad "
                                              "WHERE ID = :I AND Num = :S"));
                           const QDateTime now = Clock::now();
                           for (qint64 id : ids)
                               copy.bind(QStringLiteral("D"), key)
                                   .bind(QStringLiteral("Now"), now)
                                   .bind(QStringLiteral("I"), qlonglong(id))
                                   .bind(QStringLiteral("S"), s->aNum)
                                   .exec();
                       }
                       c.setReturn(5);
                   });

// Deletes the empty voucher M_Num, checked again inside the call: 1, -1 no such voucher, -2 it
// holds articles, -3 it is issued, -4 it is the last voucher (the one the next articles go to).
REGISTER_PROCEDURE(Del_Empty_Sanad, {{"M_Num", In, Int}}, [](ProcContext& c) {
    tavrik::db::Connection& db = c.connection();
    const auto h = headByNumber(db, intParam(c, "M_Num"));
    if (!h)
        return c.refuse(-1);
    if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Num = :A"),
                      {{QStringLiteral("A"), tavrik::db::Value(h->aNum)}})
            .toInt() > 0)
        return c.refuse(-2);
    if (h->fixed)
        return c.refuse(-3);
    if (Query::scalar(db, QStringLiteral("SELECT MAX(M_Num) FROM HeadS")).toInt() == h->mNum)
        return c.refuse(-4);
    Query(db, QStringLiteral("DELETE FROM HeadS WHERE A_Num = :A"))
        .bind(QStringLiteral("A"), h->aNum)
        .exec();
    c.setReturn(1);
});
