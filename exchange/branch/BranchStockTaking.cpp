// Requests and stock taking with the centre. Both travel as lines of a temporary invoice at the
// centre in streamed batches, then are registered there with one call. A request is marked sent
// only once the centre registered it; a stock taking, once accepted, closes the branch for
// trading until the centre's verdict is applied.
//
// The verdict's documents are issued one side at a time, each in one transaction with its number
// written on the stock taking (NuFactorMiss, NuFactorAdd): a side issued before is never issued
// again, so a run that failed on the surplus side, or stopped anywhere, is finished by the next
// one. The stock taking is closed only when both sides are done, and the branch reopened after.
#include "exchange/branch/BranchSyncData.h"

#include "common/Clock.h"
#include "exchange/centre/CentreClient.h"
#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <QHash>

namespace tavrik::exchange::branch {

namespace {

namespace StockTexts {
// The draft texts and CannotSend go to the listener through LogGoodMessage(); the others in this
// block are shown in a box. CannotSend can also turn up for a stock taking, because sendLines()
// serves both.
const QString DraftsStart = QStringLiteral("شروع فرایند ارسال سفارشات به مرکز");
const QString NoDraft = QStringLiteral("هیچ سفارشی برای ارسال به مرکز وجود ندارد");
const QString DraftCount = QStringLiteral("تعداد سفارشات قابل ارسال ");
const QString DraftsDone = QStringLiteral("تمامی سفارشات به درستی به مرکز ارسال شد");
const QString DraftsFailed = QStringLiteral("فرایند ارسال سفارشات با شکست مواجه شد");
const QString CannotSend = QStringLiteral("عدم توانایی ارسال سفارشات ");
// Shown once the centre has answered 123. It tells the user that buying and selling stay blocked
// until the centre approves or rejects the count.
const QString Accepted =
    QStringLiteral("مقادیر انبار گردانی شما به  درستی جهت تایید برای مرکز ارسال شد\r\n\r\nدر نظر "
                   "داشته باشید ، تا طمان دریافت تایید و یا رد انبار گردانی توسط مرکز \r\nشما نمی "
                   "توانید از عملیات خرید و یا فروش استفاده نمایید");
const QString NotRegistered =
    QStringLiteral("عدم توانایی ارسال و یا ثبت مقادیر انبار گردانی در مرکز");
const QString NotReviewed =
    QStringLiteral("مقادیر انبارگردانی شما هنوز توسط مرکز بررسی نشده است.\r\nلطفاً پس از هماهنگی "
                   "با مرکز مجدداً بررسی نمایید");
const QString ZeroValue = QStringLiteral(
    "ارزش ریالی تعدادی از کالاها صفر میباشد و برای این کالاها نمی توان رسید و یا حواله صادر "
    "نمود\r\nبا این شرایط شما نمی توانید انبارگزدانی خود را به پایان برسانید");
const QString NoShortage =
    QStringLiteral("در انبار گردانی شما هیچ کالای جهت کسر از انبار وجود ندارد");
const QString NoSurplus =
    QStringLiteral("در انبار گردانی شما هیچ کالای جهت اضافه شدن به انبار وجود ندارد");
const QString NoMissingAccount =
    QStringLiteral("کد حسابداري هزينه تعريف نشده است.امکان صدور وجود ندارد.");
const QString ResultTaken = QStringLiteral("اطلاعات انبارگردانی به درستی از مرکز دریافت "
                                           "شد\r\nشما می توانید به فعالیت خود ادامه دهید");
} // namespace StockTexts

// Turns the centre's answer to BrSabteStockTacking into a box text. An answer not listed gives an
// empty string, and SendStockTackingToCenter() then shows only its general NotRegistered box.
QString stockTakingRefusal(int answer)
{
    switch (answer) {
    case -1:
        return QStringLiteral("با این شماره قبلا انبار گردانی در مرکز ثبت شده است");
    case -2:
        return QStringLiteral("شماره سریال TmpHFactor در مرکز اشتباده است و یافت نمی شود");
    case -3:
        return QStringLiteral("شماره سریال TmpDFactor در مرکز اشتباده است و یافت نمی شود");
    case -123:
        return QStringLiteral("برخورد با خطای ثبت انبارگردانی ");
    default:
        return {};
    }
}

// The boxes of a refused shortage or surplus document (the store's answers).
QString documentRefusal(int answer, bool surplus)
{
    // These are negative return values of Sodore_Fz_Mafghod and Sodore_F_KH, passed on by issue().
    // Only -3, nothing to issue, is worded differently for the two sides.
    switch (answer) {
    case -1:
        return QStringLiteral("شماره فاکتور تکراري است. لطفا\" شماره ديگري انتخاب نماييد");
    case -2:
        return QStringLiteral("شماره هدر اشتباه است و هيچ هدري با اين شماره وجود ندارد");
    case -3:
        return surplus ? QStringLiteral("هيچ موردي براي صدور حواله اضافی وجود ندارد")
                       : QStringLiteral("هیچ موردی برای صدور فاکتور کسری وجود ندارد");
    case -4:
        return QStringLiteral("برخي از کالاهاي به مقدار کافي موجودي ندارند");
    case -5:
        return QStringLiteral("شما نمي توانيد فاکتور را صادر نماييد");
    case -10:
        return QStringLiteral("خطا در هنگام صدور فاکتور");
    case -12:
        return QStringLiteral("کالايي در فاکتور وجود دارد که مقدار يا مبلغ آن صفر است!\rبراي صدور "
                              "فاکتور تمامي کالاها بايد داراي مقدار و مبلغ بزرگتر از صفر باشند");
    case -17:
        return QStringLiteral("حساب تخفيف کلي فاکتور تعريف نشده است");
    // The empty text makes issue() show no box, but the side still counts as failed.
    case -1525:
        return {};
    // An unlisted answer is shown with its number, so -99 ends the text with "-99" and can still
    // be traced.
    default:
        return QStringLiteral("بروز خطای مدیریت نشده در صدور رسید و یا حواله ") +
               QString::number(answer);
    }
}

// Builds a request that already carries the branch's login. The login is read while connecting, so
// ConnectToCenter() has to succeed first; the three public methods below begin with it.
template <class Op> Op stockRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// The bytes of what() are read as UTF-8, so that non-Latin database or service texts stay readable
// in logs and boxes.
QString stockWhat(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A NULL amount counts as the default Currency, so toCurrency() is never asked to convert a NULL.
Currency stockMoney(const db::Field& f)
{
    return f.isNull() ? Currency() : f.toCurrency();
}

// StreamedLine holds its numbers as Currency, so a quantity has to change type to travel in it. It
// goes through its decimal text and not through a double; the lambdas given to sendLines() turn it
// back the same way.
Currency asAmount(Quantity q)
{
    return *Currency::parse(q.toString());
}

// A temporary invoice at the centre; -1 when it could not be made.
int newCentreTmpFactor(TBranchSyncData& e)
{
    // A failed call is logged here and becomes -1, which is the one value the callers test for.
    // The number belongs to the centre's database and must not be mixed with the local one that
    // issue() gets from its own New_TmpHFactor procedure.
    try {
        auto r = stockRequest<centre::New_TmpHFactor>(e);
        r.GCode = QString();
        r.FactorDate = QString();
        return e.service()->call(r).New_TmpHFactorResult.value();
    } catch (const std::exception& x) {
        e.LogBadMessage(QStringLiteral("New_TmpHFactor"), stockWhat(x));
        return -1;
    }
}

// The lines into the centre's temporary invoice; true when every batch was accepted (no lines:
// false).
bool sendLines(TBranchSyncData& e, int tmp, const QList<centre::StreamedLine>& lines,
               const centre::MiddleShare& middle)
{
    // The batches are all built before the first one is sent, so a line that cannot be formatted
    // stops the work while the centre's invoice is still empty.
    QStringList batches;
    try {
        batches = centre::BuildStreamedParams(lines, middle);
    } catch (const std::exception& x) {
        e.LogBadMessage(QStringLiteral("TN_TmpBill_Record"), stockWhat(x));
        return false;
    }
    // Without this test the loop would be skipped and an empty invoice would be reported as sent,
    // and then registered.
    if (batches.isEmpty())
        return false;
    // Batches go out in order, and the first one not answered with 1 ends the loop. The false
    // keeps the caller from registering an invoice that holds only part of the lines.
    for (const QString& b : batches) {
        try {
            auto r = stockRequest<centre::N_TmpBill_Record>(e);
            r.Tmp_Id = tmp;
            r.streamedParams = b;
            const int answer = e.service()->call(r).N_TmpBill_RecordResult.value();
            if (answer == 1)
                continue;
            // Refusal texts are looked up for negative answers only. Any other answer than 1, such
            // as 0, also fails the sending but has no reason to pass on.
            if (answer < 0) {
                e.LogGoodMessage(centre::TmpBillRecordRefusal(answer));
                e.LogGoodMessage(StockTexts::CannotSend);
            }
            return false;
        } catch (const std::exception& x) {
            e.LogBadMessage(QStringLiteral("TN_TmpBill_Record"), stockWhat(x));
            return false;
        }
    }
    return true;
}

// Writes the shortage (kind 0) or surplus (kind 1) document of a stock taking; its number, 0
// when there was nothing to issue, or -1 when it failed (reported).
class StockTakingSides
{
public:
    // Keeps references to the engine and its connection, so an object of this class must not
    // outlive the engine. chkBrStockTackingResult() uses it as a local for one stock taking.
    StockTakingSides(TBranchSyncData& e, qint64 stId) : m_e(e), m_db(e.connection()), m_stId(stId)
    {
    }

    // Reads the lines of one side, copies them into a local temporary invoice, and lets a stored
    // procedure make the document from it. The caller goes on after 0 or a positive number and
    // stops on -1. An exception outside the inner try blocks reaches the catch in
    // chkBrStockTackingResult().
    int issue(int kind, bool& fatal)
    {
        // One difference to be issued: a and k hold the row's A_Code and K_Code, qty the size of
        // the difference, and price its K_Arzesh.
        struct L
        {
            QString a, k;
            Quantity qty;
            Currency price;
        };
        QList<L> lines;
        {
            // Each side subtracts the smaller figure from the larger, so the quantity is positive
            // in both. With RealMojodi 10, a Count1 of 7 gives a shortage of 3 and a Count1 of 12
            // a surplus of 2; a Count1 of 10 appears on neither side. Rows whose item is not
            // active are left out of both.
            db::Query q(m_db,
                        kind == 0
                            ? QStringLiteral("SELECT D.A_Code, D.K_Code, D.RealMojodi - D.Count1 "
                                             "AS Q, D.K_Arzesh FROM D_StockTaking D JOIN KalaId K "
                                             "ON K.K_Code = D.K_Code WHERE D.St_ID = :I AND "
                                             "K.Active = 1 AND D.Count1 < D.RealMojodi ORDER BY "
                                             "D.RowID")
                            : QStringLiteral("SELECT D.A_Code, D.K_Code, D.Count1 - D.RealMojodi "
                                             "AS Q, D.K_Arzesh FROM D_StockTaking D JOIN KalaId K "
                                             "ON K.K_Code = D.K_Code WHERE D.St_ID = :I AND "
                                             "K.Active = 1 AND D.Count1 > D.RealMojodi ORDER BY "
                                             "D.RowID"));
            q.bind(QStringLiteral("I"), m_stId).exec();
            // All rows are copied into the list first, so the query is gone before the stored
            // procedures below use the same connection.
            while (q.next())
                lines << L{q.at(0).toString().trimmed(), q.at(1).toString().trimmed(),
                           q.at(2).toQuantity(), stockMoney(q.at(3))};
        }
        // Having nothing to issue is a valid result and not a failure. The 0 lets the caller go on
        // to the other side, and it is later stored as -1.
        if (lines.isEmpty()) {
            m_e.ShowBox(kind == 0 ? StockTexts::NoShortage : StockTexts::NoSurplus);
            return 0;
        }
        // MAX returns one row even when AutoHesab is empty, and that row is then NULL. This and a
        // blank value both end as an empty string, which the next test refuses. The same account
        // serves both sides, under a different parameter name in each procedure.
        const QString account =
            db::Query::scalar(m_db, QStringLiteral("SELECT MAX(Acc_Hesabe_Mafghod) FROM AutoHesab"))
                .toString()
                .trimmed();
        if (account.isEmpty()) {
            m_e.ShowBox(StockTexts::NoMissingAccount);
            fatal = true;
            return -1;
        }
        // The number of the local temporary invoice comes back as the procedure's return value.
        // Zero or less means there is none; no line has been written by then, so there is nothing
        // to drop.
        qint64 tmp = 0;
        try {
            db::StoredProc t(m_db, QStringLiteral("New_TmpHFactor;1"));
            t.execProc();
            tmp = t.returnValue();
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("Raise Exception On New_TmpHFactor"), stockWhat(x));
            return -1;
        }
        if (tmp <= 0)
            return -1;
        for (const L& l : lines) {
            db::StoredProc sp(m_db, QStringLiteral("N_TmpBill_Record;1"));
            sp.param(QStringLiteral("Tmp_Id")) = db::Value(tmp);
            // A row without its own A_Code falls back to FBrAnbar, which readLogin() loads from
            // Br_AnbarID while connecting.
            sp.param(QStringLiteral("A_Code")) = db::Value(l.a.isEmpty() ? m_e.FBrAnbar : l.a);
            sp.param(QStringLiteral("K_Code")) = db::Value(l.k);
            sp.param(QStringLiteral("K_Qty")) = db::Value(l.qty);
            sp.param(QStringLiteral("Price")) = db::Value(l.price);
            sp.param(QStringLiteral("K_Kind")) = db::Value(QStringLiteral("F"));
            sp.execProc();
            // The procedure answers 1 for a stored line. Anything else abandons the whole side and
            // removes the lines written so far, because a document made from part of them would
            // not match the count.
            if (sp.returnValue() != 1) {
                m_e.LogBadMessage(QStringLiteral("Error In Insert Record To Temp Factor"),
                                  QStringLiteral("AddStockTackingToTemp"));
                drop(tmp);
                return -1;
            }
        }
        // Each side has its own number series: NuFZ in H_FZ for a shortage, NuKH in H_KH for a
        // surplus. COALESCE covers a table that is still empty.
        const int top =
            db::Query::scalar(m_db, kind == 0 ? QStringLiteral("SELECT COALESCE(MAX(NuFZ), 0) FROM "
                                                               "H_FZ")
                                              : QStringLiteral("SELECT COALESCE(MAX(NuKH), 0) FROM "
                                                               "H_KH"))
                .toInt();
        // The next free number, never below 1: a highest number of 41 gives 42, an empty table
        // gives 1, and a negative maximum gives 1 as well. It is chosen before the transaction
        // starts; documentRefusal() has the text for a number already in use under -1.
        const int number = std::max(top, 0) + 1;
        int rv = 0, ghabz = 0;
        try {
            // The document and its number on the stock taking, together.
            db::Transaction tx(m_db);
            // The two procedures do the same job but name the number and the account differently,
            // hence the two branches for the parameters.
            db::StoredProc sp(m_db, kind == 0 ? QStringLiteral("Sodore_Fz_Mafghod;1")
                                              : QStringLiteral("Sodore_F_KH;1"));
            sp.param(QStringLiteral("TmpId")) = db::Value(tmp);
            if (kind == 0) {
                sp.param(QStringLiteral("Acc_Haz_Mafghod")) = db::Value(account);
                sp.param(QStringLiteral("NuFz")) = db::Value(number);
            } else {
                sp.param(QStringLiteral("NuKH")) = db::Value(number);
                sp.param(QStringLiteral("Credit_Acc")) = db::Value(account);
            }
            sp.execProc();
            // The return value has two meanings: zero or more is the voucher number shown to the
            // user at the end, a negative value is a refusal for documentRefusal().
            rv = sp.returnValue();
            // NuGhabz is filled in by the procedure, so it can be read only after execProc().
            ghabz = sp.param(QStringLiteral("NuGhabz")).asInteger();
            // The number is written and committed only for an issued document; a refusal leaves
            // the block without a commit. chkBrStockTackingResult() reads this column on its next
            // run to tell whether the side is done, so the update must stay in the same
            // transaction as the document.
            if (rv >= 0) {
                db::Query(m_db, kind == 0 ? QStringLiteral("UPDATE H_StockTaking SET NuFactorMiss "
                                                           "= :N WHERE ST_Id = :I")
                                          : QStringLiteral("UPDATE H_StockTaking SET NuFactorAdd = "
                                                           ":N WHERE ST_Id = :I"))
                    .bind(QStringLiteral("N"), number)
                    .bind(QStringLiteral("I"), m_stId)
                    .exec();
                tx.commit();
            }
        } catch (const std::exception& x) {
            // By this point the transaction object has gone out of scope, so the delete in drop()
            // runs outside it.
            m_e.LogBadMessage(QStringLiteral("Sodore factor kasry Ezafee"), stockWhat(x));
            m_e.ShowBox(QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي\r\n") +
                        stockWhat(x));
            drop(tmp);
            return -1;
        }
        if (rv < 0) {
            const QString box = documentRefusal(rv, kind == 1);
            // The text is empty only for -1525; every other negative answer has a box.
            if (!box.isEmpty())
                m_e.ShowBox(box);
            if (rv != -5)
                drop(tmp);
            return -1;
        }
        // The box gives three different numbers: the document's own, the voucher number from the
        // return value and the warehouse receipt number from NuGhabz.
        m_e.ShowBox(QStringLiteral(" فاکتور مورد نظر صادر شد\r شماره فاکتور = %1\r شماره سند  = "
                                   "%2\r شماره قبض انبار  =  %3")
                        .arg(number)
                        .arg(rv)
                        .arg(ghabz));
        return number;
    }

private:
    // Removes the lines of an abandoned temporary invoice. A failure here is only written to the
    // station's error log, because the caller is already returning -1 and the first error must
    // remain the one reported.
    void drop(qint64 tmp)
    {
        try {
            db::Query(m_db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I"))
                .bind(QStringLiteral("I"), tmp)
                .exec();
        } catch (const std::exception& x) {
            app::LogMessage(QStringLiteral("BranchSyncData"), stockWhat(x));
        }
    }

    TBranchSyncData& m_e;
    db::Connection& m_db;
    qint64 m_stId;
};

} // namespace

// Sends the waiting drafts one by one: a new temporary invoice at the centre, its lines in
// batches, registration, then the mark in H_Draft. The first draft that fails ends the run; those
// before it stay marked, and it and the later ones are picked up by the next run.
bool TBranchSyncData::SendDraftDataToCenter()
{
    if (!ConnectToCenter())
        return false;
    struct Draft
    {
        // id is the RowId that ties the lines in D_Draft to their draft, while number is the
        // draft's number in the branch, which the centre is given.
        qint64 id;
        int number, type;
    };
    QList<Draft> drafts;
    try {
        // A draft is waiting while both NextStatusKind and NuLastStatus are NULL. The update after
        // registration fills these two columns, which is what keeps a sent draft out of the next
        // run.
        db::Query q(m_db, QStringLiteral("SELECT RowId, NuDraft, D_Type FROM H_Draft WHERE D_Kind "
                                         "= 1 AND NextStatusKind IS NULL AND NuLastStatus IS NULL "
                                         "ORDER BY RowId"));
        q.exec();
        while (q.next())
            drafts << Draft{q.at(0).toInt64(), q.at(1).toInt(), q.at(2).toInt()};
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("SodoreDraft"), stockWhat(x));
        return false;
    }
    LogGoodMessage(StockTexts::DraftsStart);
    // Holds the answer of the whole run. It becomes true here when no draft is waiting; otherwise
    // it takes the result of the latest draft.
    bool flag = false;
    if (drafts.isEmpty()) {
        LogGoodMessage(StockTexts::NoDraft);
        flag = true;
    } else {
        LogGoodMessage(StockTexts::DraftCount + QString::number(drafts.size()));
        ResetProgress();
    }
    // Every draft is worth an equal part of 100. Three drafts give steps of 33.33, which
    // AdvanceProgress() reports as 34, 67 and 100. The test avoids a division by zero when the
    // list is empty.
    const double step = drafts.isEmpty() ? 0 : 100.0 / double(drafts.size());
    for (const Draft& d : drafts) {
        // Each draft needs its own temporary invoice, since Sabte_BrDraft registers whatever lines
        // stand under Tmp_Id.
        const int tmp = newCentreTmpFactor(*this);
        if (tmp == -1)
            return false;
        QList<centre::StreamedLine> lines;
        db::Query q(m_db, QStringLiteral("SELECT K_Code, K_Qty1, Price, Takhfif FROM D_Draft WHERE "
                                         "D_Id = :I ORDER BY RowId"));
        q.bind(QStringLiteral("I"), d.id).exec();
        // The price is multiplied by 1000 before it is sent, so 250 travels as 250000. The stock
        // taking below puts a fixed 1000 in the same place, which on this scale is a price of 1.
        while (q.next())
            lines << centre::StreamedLine{
                q.at(0).toString().trimmed(), asAmount(q.at(1).toQuantity()),
                stockMoney(q.at(2)).times(Quantity::fromWhole(1000), Rounding::HalfToEven),
                stockMoney(q.at(3))};
        // Closed before the calls to the centre and the update of H_Draft, so no read stays open
        // on the connection during them.
        q.close();
        // The middle share is the scaled price times the quantity, in whole rials: a price of 250
        // and a quantity of 3 give 250000 x 3 = 750000. Digits beyond the precision are cut here,
        // while the stock taking rounds half up, so the two lambdas are not interchangeable.
        flag = sendLines(*this, tmp, lines, [](const centre::StreamedLine& l) {
            return Currency::fromRials(
                l.third.times(*Quantity::parse(l.second.toString()), Rounding::Truncate).whole());
        });
        // Registration is tried only when the centre holds every line of the draft.
        if (flag) {
            bool registered = false;
            try {
                auto r = stockRequest<centre::Sabte_BrDraft>(*this);
                r.Tmp_Id = tmp;
                r.D_Kind = QStringLiteral("1");
                r.D_Type = QString::number(d.type);
                r.Br_DraftNuInBranch = d.number;
                const auto a = BranchService->call(r);
                // Only 1 means registered. A negative answer is logged with its value; any other
                // answer is covered by the general message below.
                const int answer = a.Sabte_BrDraftResult.value();
                if (answer < 0)
                    LogBadMessage(QStringLiteral("Sabte_BrDraft"),
                                  QStringLiteral("Result Value in Sabt Draft : ") +
                                      QString::number(answer));
                if (answer == 1) {
                    // The centre's NuDraft is kept in NuLastStatus. The kind depends on D_Type: 0
                    // is marked FO and any other value BFO.
                    db::Query(m_db, QStringLiteral("UPDATE H_Draft SET NextStatusKind = :K, "
                                                   "NuLastStatus = :N WHERE RowId = :I AND D_Kind "
                                                   "= 1 AND D_Type = :T"))
                        .bind(QStringLiteral("K"),
                              d.type != 0 ? QStringLiteral("BFO") : QStringLiteral("FO"))
                        .bind(QStringLiteral("N"), a.NuDraft.value())
                        .bind(QStringLiteral("I"), d.id)
                        .bind(QStringLiteral("T"), d.type)
                        .exec();
                    registered = true;
                }
            } catch (const std::exception& x) {
                LogBadMessage(QStringLiteral("Sabte_BrDraft"), stockWhat(x));
            }
            if (!registered) {
                LogBadMessage(QStringLiteral("SodoreDraft"),
                              QStringLiteral("Error In Sabte Draft : ") +
                                  QString::number(d.number));
                flag = false;
            }
        }
        // The step is added for a failed draft too, since the draft has been dealt with; the loop
        // ends only afterwards.
        AdvanceProgress(step);
        if (!flag)
            break;
    }
    LogGoodMessage(flag ? StockTexts::DraftsDone : StockTexts::DraftsFailed);
    return flag;
}

// Sends the counted and the recorded quantities of one stock taking and has the centre register
// them under the branch's own number. No document is issued here and no stock is changed; that
// waits for chkBrStockTackingResult().
bool TBranchSyncData::SendStockTackingToCenter(int STNumInBr, const QString& BrStkDesc)
{
    if (!ConnectToCenter())
        return false;
    const int tmp = newCentreTmpFactor(*this);
    if (tmp == -1)
        return false;
    QList<centre::StreamedLine> lines;
    try {
        // The stock taking is found by its visible number ST_Num, while the lines hang on the
        // internal ST_Id, hence the join.
        db::Query q(m_db, QStringLiteral("SELECT D.K_Code, D.Count1, D.RealMojodi FROM "
                                         "D_StockTaking D JOIN H_StockTaking H ON H.ST_Id = "
                                         "D.St_ID WHERE H.ST_Num = :N ORDER BY D.K_Code"));
        q.bind(QStringLiteral("N"), STNumInBr).exec();
        // The count travels as the line's quantity and RealMojodi in the last place, so the centre
        // receives both figures and not just their difference.
        while (q.next())
            lines << centre::StreamedLine{q.at(0).toString().trimmed(),
                                          asAmount(q.at(1).toQuantity()), Currency::fromRials(1000),
                                          asAmount(q.at(2).toQuantity())};
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("BrSabteStockTacking"), stockWhat(x));
        return false;
    }
    // With the fixed 1000 as price, a count of 2.5 gives a middle share of 2500.
    if (!sendLines(*this, tmp, lines, [](const centre::StreamedLine& l) {
            return Currency::fromRials(RoundHalfUp(
                l.third.times(*Quantity::parse(l.second.toString()), Rounding::HalfToEven)));
        }))
        return false;
    int answer = 0;
    try {
        auto r = stockRequest<centre::BrSabteStockTacking>(*this);
        r.BrSTNumInBr = STNumInBr;
        r.BrStkDesc = BrStkDesc;
        r.TmpId = tmp;
        answer = BranchService->call(r).BrSabteStockTackingResult.value();
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("BrSabteStockTacking"), stockWhat(x));
        return false;
    }
    // 123 is the only answer that means accepted. On any other the user sees the specific reason,
    // if there is one, followed by the general box, and the branch stays open.
    if (answer != 123) {
        const QString text = stockTakingRefusal(answer);
        if (!text.isEmpty())
            ShowBox(text);
        ShowBox(StockTexts::NotRegistered);
        return false;
    }
    try {
        // State C with reason ST is what closes the branch; chkBrStockTackingResult() sets it back
        // to N. The centre has registered the stock taking by now, so a failure of this update is
        // logged and the answer remains true.
        m_db.execute(QStringLiteral("UPDATE branch.Br_Option SET BrLastState = 'C', "
                                    "BrLStateReason = 'ST'"));
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("BrSabteStockTacking"), stockWhat(x));
    }
    ShowBox(StockTexts::Accepted);
    return true;
}

// Asks for the centre's verdict and applies it. NC means not reviewed yet and changes nothing; AC
// values the differences and issues the documents; NA skips both. AC and NA then close the stock
// taking, reopen the branch and report back to the centre. True is also returned for NC, so it
// does not by itself mean that the branch is open again.
bool TBranchSyncData::chkBrStockTackingResult(int NuStockNumber)
{
    if (!ConnectToCenter())
        return false;
    centre::rows::Br_StockTackingStatus verdict;
    try {
        auto r = stockRequest<centre::chkBrStockTackingStatus>(*this);
        r.BtSTK_Num = NuStockNumber;
        const auto list = BranchService->call(r).chkBrStockTackingStatusResult.value();
        // The verdict must be exactly one row. With none or several it is unclear which applies,
        // so the method stops before anything is changed.
        if (list.size() != 1)
            return false;
        verdict = list.first();
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("chkBrStockTackingStatus"), stockWhat(x));
        return false;
    }
    const QString state = verdict.BrStkState.value();
    if (state == u"NC") {
        ShowBox(StockTexts::NotReviewed);
        return true;
    }
    if (state != u"AC" && state != u"NA")
        return false;
    try {
        db::Query h(m_db, QStringLiteral("SELECT ST_Id, NuFactorMiss, NuFactorAdd FROM "
                                         "H_StockTaking WHERE ST_Num = :N"));
        h.bind(QStringLiteral("N"), NuStockNumber);
        if (!h.first())
            return false;
        const qint64 stId = h.at(0).toInt64();
        // NULL is read as 0, meaning no document so far. A positive value is the number written by
        // issue() in an earlier run.
        int shortage = h.at(1).isNull() ? 0 : h.at(1).toInt();
        int surplus = h.at(2).isNull() ? 0 : h.at(2).toInt();
        // The header query is closed before the valuation and issuing procedures run on the same
        // connection.
        h.close();
        if (state == u"AC") {
            try {
                // Has to stay ahead of the check on DiffPrice and of issue(), which reads K_Arzesh
                // as the price of its lines.
                db::StoredProc v(m_db, QStringLiteral("CalcArzesh_DStocking"));
                v.param(QStringLiteral("StID")) = db::Value(stId);
                v.param(QStringLiteral("inDate")) = db::Value(Clock::now());
                v.execProc();
            } catch (const std::exception& x) {
                LogBadMessage(QStringLiteral("CalcArzesh_DStocking"), stockWhat(x));
                return false;
            }
            // A single K or E row with a zero DiffPrice stops the run before either document is
            // made. The stock taking stays open and the branch closed, and the check is made again
            // on the next call.
            if (db::Query::scalar(m_db,
                                  QStringLiteral("SELECT COUNT(*) FROM D_StockTaking WHERE St_ID = "
                                                 ":I AND DifKind IN ('K', 'E') AND DiffPrice = 0"),
                                  {{QStringLiteral("I"), db::Value(stId)}})
                    .toInt()) {
                ShowBox(StockTexts::ZeroValue);
                return false;
            }
            StockTakingSides sides(*this, stId);
            bool fatal = false;
            // A side issued by an earlier run keeps its document.
            if (shortage <= 0) {
                shortage = sides.issue(0, fatal);
                if (shortage < 0)
                    return false;
            }
            // Reached only when the shortage is done or has nothing to issue. If this side fails,
            // the shortage number is already committed and the next run skips straight to here.
            if (surplus <= 0) {
                surplus = sides.issue(1, fatal);
                if (surplus < 0)
                    return false;
            }
        }
        // A side without a document is stored and reported as -1. A shortage numbered 42 with no
        // surplus gives miss 42 and add -1; a rejected count without documents gives -1 for both.
        const int miss = shortage > 0 ? shortage : -1;
        const int add = surplus > 0 ? surplus : -1;
        {
            db::Transaction tx(m_db);
            // One bound time serves both GetResultDateAzCnt and FinishDate. The two amounts come
            // from the centre's verdict and not from the local documents; one that cannot be read
            // as money is stored as the default Currency.
            db::Query(m_db, QStringLiteral("UPDATE H_StockTaking SET GetResultDateAzCnt = :T, "
                                           "FinishDate = :T, CntResultKind = :K, CntResultDesc = "
                                           ":D, CntAmountOfAdd = :A, CntAmountOfKas = :S, "
                                           "NuFactorMiss = :M, NuFactorAdd = :F WHERE ST_Num = :N"))
                .bind(QStringLiteral("T"), Clock::now())
                .bind(QStringLiteral("K"), state)
                .bind(QStringLiteral("D"), db::textOrNull(verdict.BrStkDesc.value()))
                .bind(QStringLiteral("A"),
                      verdict.SumOfAdd.value().toCurrency().value_or(Currency()))
                .bind(QStringLiteral("S"),
                      verdict.SumOfKasr.value().toCurrency().value_or(Currency()))
                .bind(QStringLiteral("M"), miss)
                .bind(QStringLiteral("F"), add)
                .bind(QStringLiteral("N"), NuStockNumber)
                .exec();
            tx.commit();
        }
        // The branch file on its own: the restriction is lifted once the stock taking is closed.
        m_db.execute(QStringLiteral("UPDATE branch.Br_Option SET BrLastState = 'N', "
                                    "BrLStateReason = NULL"));
        // The centre is told last, when the branch's own records are complete. A failure is
        // therefore logged and only the closing box is left out; the answer stays true.
        try {
            auto r = stockRequest<centre::SetResultStockTacking>(*this);
            r.BrSt_Num = NuStockNumber;
            r.NuFactorAdd = add;
            r.NuFactorKasr = miss;
            r.BrGetDate = Clock::today().toString(QStringLiteral("yyyy/MM/dd"));
            BranchService->call(r);
            ShowBox(StockTexts::ResultTaken);
        } catch (const std::exception& x) {
            LogBadMessage(QStringLiteral("Error In Exec SetResultStockTacking"), stockWhat(x));
        }
        return true;
    } catch (const std::exception& x) {
        LogBadMessage(QStringLiteral("Error In Sodore Stock Tacking"), stockWhat(x));
        return false;
    }
}

} // namespace tavrik::exchange::branch
