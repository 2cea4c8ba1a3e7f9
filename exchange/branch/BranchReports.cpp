// What the branch reports to the centre besides its shifts: the latest balances of its
// accounts, the direct postings not yet sent (each marked sent once the centre took it, in
// order; a refused one ends the walk), and the payment documents meant for the centre as
// payment notices (a refused one stays unsent while the others go on). The routines the
// senders read are here too.
#include "exchange/branch/BranchRoutines.h"
#include "exchange/branch/BranchSyncData.h"

#include "common/Clock.h"
#include "exchange/centre/CentreClient.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <stdexcept>

namespace tavrik::exchange::branch {

namespace {

namespace ReportTexts {
const QString BalancesStart = QStringLiteral("شروع فرایند ارسال مانده حسابها به مرکز");
const QString BalancesDone = QStringLiteral("تمامی مانده حسابها به درستی برای مرکز ارسال شد");
const QString BalancesFailed = QStringLiteral("فرایند ارسال مانده حسابها به مرکز با شکست مواجه شد");
const QString PostingsStart = QStringLiteral("شروع فرایند ارسال عملیات خودکار به مرکز");
const QString NoPosting = QStringLiteral("هیچ عملیات خودکاری برای ارسال به مرکز وجود ندارد");
const QString PostingsDone =
    QStringLiteral("عملیات ارسال اسناد حسابداری خودکار به مرکز به درستی انجام شد");
const QString PostingsFailed =
    QStringLiteral("عملیات ارسال اسناد حسابداری خودکار به مرکز با شکست مواجه شد");
const QString NoticesStart = QStringLiteral("ارسال لیست پرداختی ها به شعبه");
const QString NoticeRefused = QStringLiteral("در ارسال پرداختی ها خطایی پیش آمده است .");
const QString NoticesFailed = QStringLiteral("خطا در ارسال داده های مربوط به پرداختی ها");
const QString NoticesDone = QStringLiteral("لیست پرداخت وجه به مرکز بدرستی ارسال شد");
} // namespace ReportTexts

// Every request in this file is built here, so the credentials are set in one place. A new sender
// should start from it too.
template <class Op> Op reportRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// The centre's answer: its result, or a failure when it carries none (a missing result is not
// taken for an acceptance).
template <class Field> int resultOf(const Field& f)
{
    if (!f.present())
        throw std::runtime_error("the centre's answer carries no result");
    return f.value();
}

QString reportWhat(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Shared by the two shift lookups below. The statement must contain the parameter :S and select
// two columns, which are taken by position as the first and second member of the pair.
QList<CashDeskPair> pairsOf(db::Connection& c, const QString& sql, int shiftId)
{
    QList<CashDeskPair> out;
    db::Query q(c, sql);
    q.bind(QStringLiteral("S"), shiftId).exec();
    while (q.next())
        out << CashDeskPair{q.at(0).toString(), q.at(1).toString()};
    return out;
}

// A null date becomes an empty text; otherwise the time part is dropped and month and day are
// padded to two digits, so 7 March ends in "/03/07".
QString dateText(const db::Field& f)
{
    return f.isNull() ? QString() : f.toDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

// DISTINCT reduces the shift's sales rows to one per pair: forty rows of desk 1 and cashier 7 give
// a single entry. A shift without rows gives an empty list.
QList<CashDeskPair> Pos_FO(db::Connection& c, int shiftId)
{
    return pairsOf(c,
                   QStringLiteral("SELECT DISTINCT Cash_Code, Cashier_Code FROM H_Retail WHERE "
                                  "PSh_ID = :S ORDER BY 1, 2"),
                   shiftId);
}

// Works as Pos_FO does, but over Pos_BVajh, so a pair can appear in one list and be absent from
// the other.
QList<CashDeskPair> Pos_BFO(db::Connection& c, int shiftId)
{
    return pairsOf(c,
                   QStringLiteral("SELECT DISTINCT PBV_Cash_Code, PBV_Cashier_Code FROM Pos_BVajh "
                                  "WHERE PSh_ID = :S ORDER BY 1, 2"),
                   shiftId);
}

// The balance is the sum of BEDEH less the sum of BESTAN: 500 against 200 gives 300, and the
// reverse gives -300. Kind "A" is the one handled; another kind gives an empty list, not an error.
QList<AccountBalance> CalcBrAccMandeh(db::Connection& c, const QString& kind, const QDate& date,
                                      int withClosing)
{
    QList<AccountBalance> out;
    if (kind != u"A")
        return out;
    // Takes accounts of level 3 or deeper that have no children. A line's own date comes first and
    // the head's User_Date stands in when it is null; a line with neither date is counted. The
    // inner joins leave out accounts without any lines. With :W at 0, heads whose M_Num is -2 are
    // excluded.
    db::Query q(c, QStringLiteral("SELECT A.Acc_Code, A.Acc_Name, SUM(S.BEDEH) - SUM(S.BESTAN) AS "
                                  "M FROM Sanad S JOIN HeadS H ON H.A_Num = S.Num JOIN "
                                  "Accounting_Code A ON A.Acc_Code = S.Acc_Code WHERE A.Acc_Level "
                                  ">= 3 AND COALESCE(A.Has_Child, 0) = 0 AND (COALESCE(S.tarikh, "
                                  "H.User_Date) IS NULL OR COALESCE(S.tarikh, H.User_Date) < :D) "
                                  "AND (:W <> 0 OR H.M_Num <> -2) GROUP BY "
                                  "A.Acc_Code, A.Acc_Name ORDER BY A.Acc_Code"));
    // The bound is the start of the following day and the comparison is strict, so an entry at
    // 23:30 on the given date is included and one at the next midnight is not. Comparing with the
    // date itself would lose that day's later entries.
    q.bind(QStringLiteral("D"), date.addDays(1).startOfDay())
        .bind(QStringLiteral("W"), withClosing)
        .exec();
    while (q.next())
        out << AccountBalance{QStringLiteral("A"), q.at(0).toString().trimmed(),
                              q.at(1).toString().trimmed(),
                              q.at(2).isNull() ? Currency() : q.at(2).toCurrency()};
    return out;
}

// Sends one call per account and keeps no sent mark in the branch, so each run computes and sends
// the balances afresh. A refusal ends the walk; accounts the centre took before it are not
// withdrawn.
bool TBranchSyncData::SendMandeHesabToCenter()
{
    if (!ConnectToCenter())
        return false;
    bool answer = false;
    try {
        const QList<AccountBalance> rows =
            CalcBrAccMandeh(m_db, QStringLiteral("A"), Clock::today(), 0);
        LogGoodMessage(ReportTexts::BalancesStart);
        ResetProgress();
        const double step = rows.isEmpty() ? 0 : 100.0 / double(rows.size());
        for (const AccountBalance& b : rows) {
            auto r = reportRequest<centre::BrSetAccMandeh>(*this);
            r.AccKind = b.obj_Kind;
            r.AccCode = b.Obj_Acc;
            r.AccName = b.Obj_Name;
            r.AccDesc = QString();
            r.AccValue = centre::Decimal::from(b.ObjMBandeh);
            const int result = resultOf(BranchService->call(r).BrSetAccMandehResult);
            if (result < 0) {
                LogBadMessage(QStringLiteral("BrSetAccMandeh"),
                              QStringLiteral("BrSetAccMandehResult  : ") + QString::number(result));
                // The flag may already be true from an earlier account, so it has to be cleared
                // here; otherwise a refusal in the middle would be reported as success.
                answer = false;
                break;
            }
            answer = true;
            AdvanceProgress(step);
        }
        LogGoodMessage(answer ? ReportTexts::BalancesDone : ReportTexts::BalancesFailed);
        return answer;
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("BrSetAccMandeh"), reportWhat(x));
        return false;
    }
}

// Reads all unsent postings into memory first, then sends and marks them one by one. The marks
// made before a failure remain, so the next run continues from the posting that failed.
bool TBranchSyncData::SendDirectInSanadToCenter()
{
    if (!ConnectToCenter())
        return false;
    struct Posting
    {
        int nu;
        QString kind, bedeh, bestan, nameBedeh, nameBestan, date, note, barge;
        Currency price;
    };
    QList<Posting> rows;
    try {
        // The left joins keep a posting whose account code is missing from Accounting_Code; it
        // just comes without a name. Ordering by DS_ID fixes the sequence in which the centre
        // receives them.
        db::Query q(
            m_db, QStringLiteral("SELECT D.D_Nu, D.D_Kind, D.Acc_Bedeh, D.Acc_Bestan, A1.Acc_Name, "
                                 "A2.Acc_Name, D.D_Date, D.D_Note, D.D_Nubarge, D.D_Price FROM "
                                 "DirectInSanad D LEFT JOIN Accounting_Code A1 ON A1.Acc_Code = "
                                 "D.Acc_Bedeh LEFT JOIN Accounting_Code A2 ON A2.Acc_Code = "
                                 "D.Acc_Bestan WHERE D.SDtoCnt = 0 ORDER BY D.DS_ID"));
        q.exec();
        while (q.next())
            rows << Posting{q.at(0).toInt(),
                            q.at(1).toString().trimmed(),
                            q.at(2).toString().trimmed(),
                            q.at(3).toString().trimmed(),
                            q.at(4).toString().trimmed(),
                            q.at(5).toString().trimmed(),
                            dateText(q.at(6)),
                            q.at(7).toString(),
                            q.at(8).toString(),
                            q.at(9).isNull() ? Currency() : q.at(9).toCurrency()};
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("BrSetDsInSanad"), reportWhat(x));
        return false;
    }
    ResetProgress();
    bool answer = true;
    // An empty list is a success: the loop does not run, the answer stays true, and the closing
    // message follows this one.
    if (rows.isEmpty())
        LogGoodMessage(ReportTexts::NoPosting);
    else
        LogGoodMessage(ReportTexts::PostingsStart);
    const double step = rows.isEmpty() ? 0 : 100.0 / double(rows.size());
    for (const Posting& p : rows) {
        try {
            auto r = reportRequest<centre::BrSetDsInSanad>(*this);
            r.BrDs_Nu = p.nu;
            r.BrDs_Kind = p.kind;
            r.Acc_Bedeh = p.bedeh;
            r.Acc_Bestan = p.bestan;
            r.AccN_Bedeh = p.nameBedeh;
            r.AccN_Bestan = p.nameBestan;
            r.Ds_Date = p.date;
            r.Ds_Price = centre::Decimal::from(p.price);
            r.Ds_Note = p.note;
            r.D_Nubarge = p.barge;
            const int result = resultOf(BranchService->call(r).BrSetDsInSanadResult);
            // Stops the walk so that no later posting overtakes a refused one. With 11, 12 and 13
            // waiting and 12 refused, 11 is marked, while 12 and 13 keep SDtoCnt = 0 and are
            // selected again next time.
            if (result < 0) {
                LogBadMessage(QStringLiteral("BrSetDsInSanad"),
                              QStringLiteral("ارسال عملیات  شماره ") + QString::number(p.nu) +
                                  QStringLiteral("با مشکل مواجه شد"));
                answer = false;
                break;
            }
            // The mark is written after the centre's answer, never before, since a posting marked
            // first and then refused would not be selected again. Number and kind together
            // identify the row.
            db::Query(m_db, QStringLiteral("UPDATE DirectInSanad SET SDtoCnt = 1, SDtoCntDate = :T "
                                           "WHERE D_Nu = :N AND D_Kind = :K"))
                .bind(QStringLiteral("T"), Clock::now())
                .bind(QStringLiteral("N"), p.nu)
                .bind(QStringLiteral("K"), p.kind)
                .exec();
            AdvanceProgress(step);
        } catch (const std::exception& x) {
            LogBadMessage(QStringLiteral("BrSetDsInSanad"), reportWhat(x));
            answer = false;
            break;
        }
    }
    LogGoodMessage(answer ? ReportTexts::PostingsDone : ReportTexts::PostingsFailed);
    return answer;
}

// A refusal and an exception differ here. A refused notice shows a box and the loop goes on; an
// exception, including an answer without a result, ends the run with the remaining notices still
// unsent.
bool TBranchSyncData::SendPVajhListToCenter()
{
    if (!ConnectToCenter())
        return false;
    bool answer = true;
    try {
        struct Notice
        {
            int nu;
            QString date, note;
            Currency total;
        };
        // The rows are copied out and the query's block closed before the loop, which updates the
        // same table on the same connection.
        QList<Notice> rows;
        {
            db::Query q(m_db,
                        QStringLiteral("SELECT Nu_Vajh, Tarikh_Vajh, Note_Vajh, Tot_Vajh FROM "
                                       "H_Vajh WHERE isForCnt = 1 AND SdToCnt = 0 ORDER BY "
                                       "Id_Vajh"));
            q.exec();
            while (q.next())
                rows << Notice{q.at(0).toInt(), dateText(q.at(1)), q.at(2).toString(),
                               q.at(3).isNull() ? Currency() : q.at(3).toCurrency()};
        }
        LogGoodMessage(ReportTexts::NoticesStart);
        ResetProgress();
        const double step = rows.isEmpty() ? 0 : 100.0 / double(rows.size());
        for (const Notice& n : rows) {
            auto r = reportRequest<centre::BrNoticetoPayVajh>(*this);
            r.Br_NuVajh = n.nu;
            r.VajhDate = n.date;
            r.VajhPrice = centre::Decimal::from(n.total);
            r.NoteVajh = n.note;
            r.nuBarge = QString();
            const int result = resultOf(BranchService->call(r).BrNoticetoPayVajhResult);
            // With three notices and the second refused, the first and third are marked and the
            // method still answers false. The second keeps SdToCnt = 0 and is offered again by the
            // next run.
            if (result < 0) {
                ShowBox(ReportTexts::NoticeRefused);
                answer = false;
            } else {
                db::Query(m_db, QStringLiteral("UPDATE H_Vajh SET SdToCnt = 1, sdToCntDate = :T "
                                               "WHERE isForCnt = 1 AND Nu_Vajh = :N"))
                    .bind(QStringLiteral("T"), Clock::now())
                    .bind(QStringLiteral("N"), n.nu)
                    .exec();
            }
            // Advances for refused notices as well, so the steps add up to the full 100 whenever
            // the loop reaches its end.
            AdvanceProgress(step);
        }
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("NoticetoPayVajh"), reportWhat(x), ReportTexts::NoticesFailed);
        return false;
    }
    if (answer)
        LogGoodMessage(ReportTexts::NoticesDone);
    return answer;
}

} // namespace tavrik::exchange::branch
