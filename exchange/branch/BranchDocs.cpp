// The documents the centre issues for the branch: goods receipts (a purchase from the centre,
// or opening stock) and issue documents (the goods the centre took back). Each one is loaded
// into a working invoice, checked against the centre's line count and total, and issued by the
// store's own procedure in one transaction together with its record in BrCntReceived; then the
// centre is told what it became.
//
// What the centre acknowledged decides what stays: a report the centre refused (an answer
// other than 1) takes the local document back, so the document comes again whole; a report
// whose answer never arrived (a fault, a lost connection, the program stopped) keeps the
// document and its record, and when the centre lists the document again it is only reported
// again. Opening stock is never taken back by a refused report (it is part of the year's one
// opening document); it is reported again on the next listing. A request answered by an issue
// document is linked to its purchase return once the centre took the report.
#include "exchange/branch/BranchSyncData.h"

#include "common/Clock.h"
#include "exchange/centre/CentreClient.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <cmath>
#include <optional>

namespace tavrik::exchange::branch {

namespace {

namespace DocTexts {
const QString NoReceipt = QStringLiteral("رسید کالای جدیدی وجود ندارد.");
const QString ReceiptsStart = QStringLiteral("شروع فرایند دریافت فاکتورهای شعبه از مرکز");
const QString ReceiptsDone =
    QStringLiteral("تمامی فاکتور های خرید مربوط به شعبه از مرکز دریافت شدند");
const QString ReceiptsFailed = QStringLiteral("بروز خطا در ثبت فاکتورهای دریافتی از شعبه ");
const QString ReceiptListFailed =
    QStringLiteral("بروز خطا در دریافت لیست رسید های صادر شده در مرکز");
const QString NoIssue = QStringLiteral("حواله کالای جدیدی وجود ندارد.");
const QString IssuesStart = QStringLiteral("شروع فرایند دریافت فاکتورهای  برگشتی شعبه از مرکز");
const QString IssuesDone =
    QStringLiteral("اطلاعات تمامی فاکتور های برگشت از خرید مربوط به شعبه از مرکز دریافت شدند");
const QString IssuesFailed = QStringLiteral("بروز خطا در ثبت فاکتورهای برگشتی کالا از مرکز ");
const QString IssueListFailed =
    QStringLiteral("بروز خطا در دریافت لیست حواله های صادر شده در مرکز");
const QString BadTotals =
    QStringLiteral("مقادیر فاکتور بدرستی دریافت نشد . لطفا مجددا اطلاعات را دریافت نمایید.");
const QString LinesFailed = QStringLiteral("بروز خطا در هنگام دریافت کالاهای رسید از مرکز");
const QString Deleted = QStringLiteral("فاکتور مورد نظر به دلیل عدم علامت گذاری در مرکز حذف شد");
const QString OpeningDone = QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر به درستي ثبت شد");
// Logged when the opening-stock procedure answers 2, which make() counts as success: the stock is
// recorded, but with more than one investor in the company the credit side of the capital is left
// out and the opening voucher does not balance. The text asks the user to enter that side by hand.
const QString OpeningUnbalanced = QStringLiteral(
    "موجودي ابتداي دوره کالاي مورد نظر به درستي ثبت شد\rاما به دليل وجود بيش از يک نفر به "
    "عنوان سرمايه گذار شرکت طرف بستانکار سرمايه \rدر سند افتتاحيه ثبت نگرديده و سند افتتاحيه "
    "تراز نميباشد. لطفا طرف بستانکار سرمايه\rرا خودتان در سند افتتاحيه درج نماييد");
} // namespace DocTexts

// One document of a centre list, whichever list it came from.
struct CentreDocument
{
    QString kind; // KH, BYM (receipts), BKH, EYM (issue documents)
    qint32 id = 0, number = 0;
    qint16 items = 0;
    centre::Decimal sum;
    std::optional<qint32> request; // the branch's request it answers (issue documents)
    bool isReceipt() const { return kind == u"KH" || kind == u"BYM"; }
    // A BYM document is a receipt as well, so isReceipt() is true for it too. Where the two are
    // treated differently, as in the choice of procedure in make(), isOpening() has to be asked
    // first.
    bool isOpening() const { return kind == u"BYM"; }
};

// A line as both line lists give it.
struct CentreLine
{
    QString code;
    std::optional<Quantity> qty; // none when the centre's quantity does not fit one
    Currency price, discount, profit, tax, cost;
};

// Builds a request of type Op with the engine's credentials already in it; the caller adds only
// the fields of that operation. A request made without this helper would go out with no login.
template <class Op> Op docRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// A template because receipt lines and issue lines are different row types whose members have the
// same names. Both end as CentreLine, so loadLines() needs only one loop. The order of the rows is
// kept.
template <class Row> QList<CentreLine> centreLines(const QList<Row>& rows)
{
    QList<CentreLine> out;
    auto money = [](const centre::Member<centre::Decimal>& d) {
        return d.value().toCurrency().value_or(Currency());
    };
    for (const Row& r : rows)
        out << CentreLine{r.KCode.value().trimmed(), Quantity::parse(r.K_Qty.value().text()),
                          money(r.K_Price),          money(r.K_Takh),
                          money(r.K_Arzesh),         money(r.K_Tax),
                          money(r.K_Hazine)};
    return out;
}

QString what(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The branch's own document made from a centre document, with what the centre was told of it.
struct LocalDocument
{
    // -1 for opening stock, which gets no invoice number of its own; link then stays 0. Both
    // values are sent to the centre as they are.
    int number = 0;
    qint64 link = 0;
    // Set only from a record read back by recorded(); a document fresh from make() has it false.
    // report() uses it to keep a document the centre has accepted before.
    bool reported = false;
};

// The store's procedure refused the document: its transaction is left without a commit.
struct RefusedDocument
{
};

// Carries one centre document through the whole path: look for an earlier record, otherwise load,
// compare and issue, then report. It holds references to the engine and its connection, so it must
// not outlive them; the two list functions make it as a local for one run. Each document commits
// on its own, so a failure later in the list leaves the earlier ones standing.
class DocumentTaker
{
public:
    explicit DocumentTaker(TBranchSyncData& e) : m_e(e), m_db(e.connection()) {}

    // Makes the document (unless an earlier run made it) and reports it. False when the
    // document could not be made; a report that failed leaves the document and the answer true.
    bool take(const CentreDocument& d)
    {
        // The record is looked up first because the centre may list a document again after a
        // report whose answer was lost; making it a second time would double the goods. For a
        // recorded document only report() runs.
        std::optional<LocalDocument> local = recorded(d);
        if (!local) {
            local = make(d);
            if (!local)
                return false;
        }
        // The outcome of the report does not reach the caller: the answer is true even when the
        // centre refused and report() took the document back, so the list goes on with the next
        // one.
        report(d, *local);
        return true;
    }

private:
    // The key is the kind together with the centre's id, not the document number, so a receipt and
    // an issue document with the same id stay apart.
    std::optional<LocalDocument> recorded(const CentreDocument& d)
    {
        db::Query q(m_db, QStringLiteral("SELECT Local_Nu, Link_Id, Reported FROM BrCntReceived "
                                         "WHERE Cnt_Kind = :K AND Cnt_Id = :I"));
        q.bind(QStringLiteral("K"), d.kind).bind(QStringLiteral("I"), d.id);
        if (!q.first())
            return std::nullopt;
        return LocalDocument{q.at(0).toInt(), q.at(1).toInt64(), q.at(2).toInt() == 1};
    }

    // The centre's account in the branch's books, from the first Br_Option row, by RowId, that has
    // a match in Guys_Acc. Without a match the text is empty, and make() passes it to the
    // procedure as it is.
    QString centreAccount()
    {
        db::Query q(m_db, QStringLiteral("SELECT G.Acc_Code FROM Guys_Acc G JOIN branch.Br_Option "
                                         "O ON G.G_Code = O.Br_CntCode ORDER BY O.RowId LIMIT 1"));
        return q.first() ? q.at(0).toString().trimmed() : QString();
    }

    // The id of the new invoice comes back as the procedure's return value. When the call throws
    // there is no id to clean up, so make() stops at once.
    std::optional<qint64> newWorkingInvoice()
    {
        try {
            db::StoredProc sp(m_db, QStringLiteral("New_TmpHFactor;1"));
            sp.execProc();
            return qint64(sp.returnValue());
        } catch (const std::exception& e) {
            m_e.LogBadMessage(QStringLiteral("New_TmpHFactor"), what(e));
            return std::nullopt;
        }
    }

    // Lines go before their header, both in one transaction, so no half-removed invoice is left. A
    // failure is only logged: the document has failed already, and the caller still has to return
    // that answer.
    void dropWorkingInvoice(qint64 tmp)
    {
        try {
            db::Transaction tx(m_db);
            db::Query(m_db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I"))
                .bind(QStringLiteral("I"), tmp)
                .exec();
            db::Query(m_db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :I"))
                .bind(QStringLiteral("I"), tmp)
                .exec();
            tx.commit();
        } catch (const std::exception& e) {
            app::LogMessage(QStringLiteral("BranchSyncData"), what(e));
        }
    }

    // The document's lines into the working invoice; every line must be written.
    bool loadLines(const CentreDocument& d, qint64 tmp)
    {
        QList<CentreLine> lines;
        try {
            auto* s = m_e.service();
            if (!s)
                throw std::runtime_error("not connected to the centre");
            // Lines are asked for by the centre's id of the document, whereas report() names it by
            // its number; the two must not be mixed up.
            if (d.isReceipt()) {
                auto r = docRequest<centre::GetBr_DR>(m_e);
                r.BR_RId = d.id;
                lines = centreLines(s->call(r).GetBr_DRResult.value());
            } else {
                auto r = docRequest<centre::GetBr_DH>(m_e);
                r.BR_HId = d.id;
                lines = centreLines(s->call(r).GetBr_DHResult.value());
            }
        } catch (const std::exception& e) {
            if (d.isReceipt())
                m_e.LogGoodMessage(DocTexts::LinesFailed);
            m_e.LogBadMessage(d.isReceipt() ? QStringLiteral("N_TmpBill_Record")
                                            : QStringLiteral("GetKalaOfHavale"),
                              what(e));
            return false;
        }
        // No lines counts as failure, so an empty invoice is not issued. Nothing is logged at this
        // point.
        if (lines.isEmpty())
            return false;
        // Stops at the first line that cannot be written. The lines already in stay in the working
        // invoice until make() drops it, which is why there is no clean-up here.
        for (const CentreLine& l : lines) {
            if (!l.qty) {
                m_e.LogBadMessage(
                    QStringLiteral("N_TmpBill_Record"),
                    QStringLiteral("the centre's quantity of %1 does not fit").arg(l.code));
                return false;
            }
            try {
                db::StoredProc sp(m_db, QStringLiteral("N_TmpBill_Record;1"));
                sp.param(QStringLiteral("Tmp_Id")) = db::Value(tmp);
                sp.param(QStringLiteral("A_Code")) = db::Value(m_e.FBrAnbar);
                sp.param(QStringLiteral("K_Code")) = db::Value(l.code);
                sp.param(QStringLiteral("K_Qty")) = db::Value(*l.qty);
                sp.param(QStringLiteral("Price")) = db::Value(l.price);
                sp.param(QStringLiteral("Takhfif")) = db::Value(l.discount);
                sp.param(QStringLiteral("K_Profit")) = db::Value(l.profit);
                sp.param(QStringLiteral("K_Tax")) = db::Value(l.tax);
                sp.param(QStringLiteral("Hazineh")) = db::Value(l.cost);
                sp.param(QStringLiteral("K_Kind")) = db::Value(QStringLiteral("F"));
                sp.execProc();
                if (sp.returnValue() != 1) {
                    m_e.LogBadMessage(QStringLiteral("N_TmpBill_Record"),
                                      QStringLiteral("RETURN_VALUE : ") +
                                          QString::number(sp.returnValue()));
                    return false;
                }
            } catch (const std::exception& e) {
                m_e.LogBadMessage(QStringLiteral("N_TmpBill_Record"), what(e));
                return false;
            }
        }
        return true;
    }

    // The loaded invoice holds exactly the lines and the total the centre announced.
    bool totalsMatch(const CentreDocument& d, qint64 tmp)
    {
        // Catches lines lost or changed on the way before anything is issued. With 3 announced
        // lines and a total of 1500, three rows summing to 1500 pass; two rows, or a sum of 1499,
        // fail. An announced total that cannot be turned into Currency fails too.
        db::Query q(m_db, QStringLiteral("SELECT COUNT(RowID), COALESCE(SUM(Sum_Price), 0) FROM "
                                         "TmpDFactor WHERE Id = :I"));
        q.bind(QStringLiteral("I"), tmp).first();
        const std::optional<Currency> sum = d.sum.toCurrency();
        return sum && q.at(0).toInt() == d.items && q.at(1).toCurrency() == *sum;
    }

    // One above the highest number in use: with 41 as the highest the answer is 42, and an empty
    // table gives 0 + 1 = 1. The lower bound keeps the result at 1 should the table hold only
    // negative numbers. Both names are pasted into the SQL text, so pass fixed names and not
    // input.
    int nextNumber(const QString& table, const QString& column)
    {
        const int top =
            db::Query::scalar(
                m_db, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(column, table))
                .toInt();
        return std::max(top + 1, 1);
    }

    // Builds the local document in two stages. The working invoice is filled and checked outside
    // the issuing transaction; only then do the store's procedure and the record run inside one.
    // Where it returns no document after the working invoice was made, it drops that invoice
    // first, so the next run starts from a fresh one.
    std::optional<LocalDocument> make(const CentreDocument& d)
    {
        const QString account = centreAccount();
        const std::optional<qint64> tmp = newWorkingInvoice();
        if (!tmp)
            return std::nullopt;
        if (!loadLines(d, *tmp)) {
            dropWorkingInvoice(*tmp);
            return std::nullopt;
        }
        if (!totalsMatch(d, *tmp)) {
            if (d.isOpening())
                m_e.LogBadMessage(DocTexts::BadTotals, QString());
            else
                m_e.LogGoodMessage(DocTexts::BadTotals);
            dropWorkingInvoice(*tmp);
            return std::nullopt;
        }
        const QString procName = d.isOpening()   ? QStringLiteral("Sodore_BY_Mojodi")
                                 : d.isReceipt() ? QStringLiteral("Sodore_F_KH")
                                                 : QStringLiteral("Sodore_F_BKH");
        LocalDocument local;
        bool refused = false;
        QString refusal;
        try {
            // The document and its record are written together or not at all.
            db::Transaction tx(m_db);
            db::StoredProc sp(m_db, procName + QStringLiteral(";1"));
            sp.param(QStringLiteral("TmpId")) = db::Value(*tmp);
            int rv = 0;
            if (d.isOpening()) {
                sp.param(QStringLiteral("SBYM_Kind")) = db::Value(true);
                sp.execProc();
                rv = sp.returnValue();
                if (rv != 1 && rv != 2) {
                    refusal = QStringLiteral("Cnt Resid : %1 /RETURN_VALUE : %2").arg(d.id).arg(rv);
                    refused = true;
                }
                if (!refused)
                    m_e.LogGoodMessage(rv == 1 ? DocTexts::OpeningDone
                                               : DocTexts::OpeningUnbalanced);
                local.number = -1;
            } else {
                const bool purchase = d.isReceipt();
                // The number is read inside the transaction that also writes the invoice, directly
                // before the call that uses it; read earlier, it could be taken by another invoice
                // in the meantime.
                local.number = purchase
                                   ? nextNumber(QStringLiteral("H_KH"), QStringLiteral("NuKH"))
                                   : nextNumber(QStringLiteral("H_BKH"), QStringLiteral("NuBKH"));
                sp.param(purchase ? QStringLiteral("NuKH") : QStringLiteral("NuBKH")) =
                    db::Value(local.number);
                // The centre is the supplier in a purchase, so its account is the credit side; in
                // a purchase return it is the debit side. The two procedures name the parameter
                // accordingly.
                sp.param(purchase ? QStringLiteral("Credit_Acc") : QStringLiteral("Debit_Acc")) =
                    db::Value(account);
                sp.param(QStringLiteral("NuSanad")) = db::Value(0);
                // Goes in as 0 and is read back after the call for the message, so the value shown
                // there is the one the procedure left in it.
                sp.param(QStringLiteral("NuGhabz")) = db::Value(0);
                sp.execProc();
                rv = sp.returnValue();
                // A purchase's voucher number is above 0; a purchase return answers 0 or more.
                if (purchase ? rv <= 0 : rv < 0) {
                    refusal = (purchase ? QStringLiteral("Cnt Resid : %1 / RETURN_VALUE : %2")
                                        : QStringLiteral("Cnt Havaleh : %1 RETURN_VALUE : %2"))
                                  .arg(d.id)
                                  .arg(rv);
                    refused = true;
                }
            }
            // Read after the procedure and before the commit: the row exists only in this
            // transaction so far, and a connection sees its own uncommitted rows. The link found
            // here goes into the record, to the centre and, for an answered request, into the
            // draft. Opening stock skips this and keeps link 0.
            if (!refused && !d.isOpening()) {
                const bool purchase = d.isReceipt();
                local.link = db::Query::scalar(
                                 m_db,
                                 purchase ? QStringLiteral("SELECT COALESCE(MAX(IdLinkNumber), 0) "
                                                           "FROM H_KH WHERE NuKH = :N")
                                          : QStringLiteral("SELECT COALESCE(MAX(IdLinkNumber), 0) "
                                                           "FROM H_BKH WHERE NuBKH = :N"),
                                 {{QStringLiteral("N"), db::Value(local.number)}})
                                 .toInt64();
                m_e.LogGoodMessage(
                    (purchase ? QStringLiteral("فاکتور دریافتی به درستی صادر شد")
                              : QStringLiteral("فاکتور مورد نظر صادر شد")) +
                    QStringLiteral("\rشماره فاکتور = %1\rشماره سند  = %2\rشماره قبض انبار  =  %3")
                        .arg(local.number)
                        .arg(rv)
                        .arg(sp.param(QStringLiteral("NuGhabz")).asInteger()));
            }
            // RefusedDocument does not derive from std::exception, so it needs the handler of its
            // own below, which logs the refusal text. Leaving by a throw ends tx without a commit
            // before that handler runs.
            if (refused)
                throw RefusedDocument();
            // Reported starts at 0, and the record commits before the centre is told. If the
            // program stops between the two, the next listing finds the record and only the report
            // is repeated.
            db::Query(m_db, QStringLiteral("INSERT INTO BrCntReceived (Cnt_Kind, Cnt_Id, Cnt_Nu, "
                                           "Local_Nu, Link_Id, Reported, Made_At) VALUES (:K, :I, "
                                           ":N, :L, :Link, 0, :T)"))
                .bind(QStringLiteral("K"), d.kind)
                .bind(QStringLiteral("I"), d.id)
                .bind(QStringLiteral("N"), d.number)
                .bind(QStringLiteral("L"), local.number)
                .bind(QStringLiteral("Link"), local.link)
                .bind(QStringLiteral("T"), Clock::now())
                .exec();
            tx.commit();
        } catch (const RefusedDocument&) {
            // After the transaction is gone: the failure log is written on its own.
            m_e.LogBadMessage(procName, refusal);
            dropWorkingInvoice(*tmp);
            return std::nullopt;
        } catch (const std::exception& e) {
            m_e.LogBadMessage(procName, what(e));
            dropWorkingInvoice(*tmp);
            return std::nullopt;
        }
        return local;
    }

    // Runs after make() has committed, so the issuing transaction is not held open during the
    // network call. First the centre's answer is fetched, then the local data follow it: 1 marks
    // the record, another answer takes the document back where that is allowed, and no answer
    // changes nothing.
    void report(const CentreDocument& d, const LocalDocument& local)
    {
        const QString op =
            d.isReceipt() ? QStringLiteral("SetBrRasidProps") : QStringLiteral("SetBrHavalehProps");
        int answer = 0;
        try {
            auto* s = m_e.service();
            if (!s)
                throw std::runtime_error("not connected to the centre");
            if (d.isReceipt()) {
                auto r = docRequest<centre::SetBrRasidProps>(m_e);
                r.Br_NuR = d.number;
                r.BrNuKh = local.number;
                r.BrRefId = local.link;
                // An absent result is thrown so that it counts as no answer. Taken as an answer
                // other than 1, it would look like a refusal and the document would be deleted.
                const auto a = s->call(r).SetBrRasidPropsResult;
                if (!a.present())
                    throw std::runtime_error("the centre's answer carries no result");
                answer = a.value();
            } else {
                auto r = docRequest<centre::SetBrHavalehProps>(m_e);
                r.Br_NuH = d.number;
                r.BrNuBKh = local.number;
                r.BrRefId = local.link;
                const auto a = s->call(r).SetBrHavalehPropsResult;
                if (!a.present())
                    throw std::runtime_error("the centre's answer carries no result");
                answer = a.value();
            }
        } catch (const std::exception& e) {
            // Whether the centre recorded it is not known: the document stays, and is reported
            // again when the centre lists it again.
            m_e.LogBadMessage(op, what(e));
            return;
        }
        try {
            if (answer == 1) {
                db::Transaction tx(m_db);
                db::Query(m_db, QStringLiteral("UPDATE BrCntReceived SET Reported = 1, "
                                               "Reported_At = :T WHERE Cnt_Kind = :K AND Cnt_Id = "
                                               ":I"))
                    .bind(QStringLiteral("T"), Clock::now())
                    .bind(QStringLiteral("K"), d.kind)
                    .bind(QStringLiteral("I"), d.id)
                    .exec();
                // Only an issue document that names a request gets here. The request is found by
                // its draft number, and NextStatusLinkId receives the link of the purchase return
                // made for it. If no row matches, the update changes nothing and the record is
                // still marked as reported.
                if (!d.isReceipt() && d.request)
                    db::Query(m_db, QStringLiteral("UPDATE H_Draft SET ConvertDate = :D, "
                                                   "NextStatusLinkId = :L WHERE NuDraft = :N AND "
                                                   "D_Kind = 1 AND D_Type = 1"))
                        .bind(QStringLiteral("D"), db::textOrNull(m_e.CntServerDate))
                        .bind(QStringLiteral("L"), local.link)
                        .bind(QStringLiteral("N"), *d.request)
                        .exec();
                tx.commit();
                return;
            }
            m_e.LogBadMessage(op, QStringLiteral("RETURN_VALUE : ") + QString::number(answer));
            // A document whose record already says Reported = 1 stays as well: the centre accepted
            // it on an earlier run, so a later refusal does not undo it.
            if (d.isOpening() || local.reported)
                return; // opening stock stays; it is reported again on the next listing
            // The centre refused the report: the document is taken back, to come again whole.
            db::Transaction tx(m_db);
            db::StoredProc del(m_db, d.isReceipt() ? QStringLiteral("Del_F_KH")
                                                   : QStringLiteral("Del_F_BKH"));
            del.param(d.isReceipt() ? QStringLiteral("NuKH") : QStringLiteral("NuBKH")) =
                db::Value(local.number);
            del.param(QStringLiteral("SaveDelFactor")) = db::Value(false);
            if (d.isReceipt())
                del.param(QStringLiteral("CHK_Ctrl")) = db::Value(false);
            del.execProc();
            if (del.returnValue() != 1) {
                // Its goods have moved on since: it stays, to be reported again.
                app::LogMessage(QStringLiteral("BranchSyncData"),
                                QStringLiteral("%1 %2 kept: deletion answered %3")
                                    .arg(d.kind)
                                    .arg(local.number)
                                    .arg(del.returnValue()));
                return;
            }
            // The record has to go with the document. Left behind, it would make recorded() find
            // the document on the next listing, and the goods would be reported but not made
            // again.
            db::Query(m_db, QStringLiteral("DELETE FROM BrCntReceived WHERE Cnt_Kind = :K AND "
                                           "Cnt_Id = :I"))
                .bind(QStringLiteral("K"), d.kind)
                .bind(QStringLiteral("I"), d.id)
                .exec();
            tx.commit();
            m_e.LogGoodMessage(DocTexts::Deleted);
        } catch (const std::exception& e) {
            // A failure before the commit leaves document and record as they were, so the next
            // listing repeats the report. It is only logged; take() still answers true.
            app::LogMessage(QStringLiteral("BranchSyncData"), what(e));
        }
    }

    TBranchSyncData& m_e;
    db::Connection& m_db;
};

} // namespace

// Takes the receipts in the order the centre lists them and stops at the first one that could not
// be made. An empty list is a success: the answer is true, with only a message. ConnectToCenter()
// has to succeed first, as BranchService is used below without a check.
bool TBranchSyncData::GetResidListFromCenter()
{
    if (!ConnectToCenter())
        return false;
    bool result = false;
    try {
        const auto list =
            BranchService->call(docRequest<centre::GetBr_RList>(*this)).GetBr_RListResult.value();
        if (list.isEmpty()) {
            LogGoodMessage(DocTexts::NoReceipt);
            return true;
        }
        // Each document moves the progress by an equal share: with 8 documents the step is 12.5.
        // An empty list has returned by now, so the division is by 1 or more.
        const double step = 100.0 / double(list.size());
        ResetProgress();
        LogGoodMessage(DocTexts::ReceiptsStart);
        DocumentTaker taker(*this);
        bool stopped = false;
        for (qsizetype i = 0; i < list.size() && !stopped; ++i) {
            const auto& r = list.at(i);
            LogGoodMessage(QString::number(i) + QStringLiteral(" : ") +
                           QString::number(r.Br_NuR.value()) + u' ' + r.Br_RSPrice.value().text());
            const QString kind = r.BR_RKind.value();
            // A row of another kind is passed over: it advances the progress and leaves result as
            // it was. Since result starts false, a list with no KH or BYM row ends with the
            // failure message.
            if (kind == u"KH" || kind == u"BYM") {
                CentreDocument d{kind,
                                 r.Br_IDR.value(),
                                 r.Br_NuR.value(),
                                 r.Br_RItem.value(),
                                 r.Br_RSPrice.value(),
                                 std::nullopt};
                result = taker.take(d);
                stopped = !result;
            }
            if (!stopped)
                AdvanceProgress(step);
        }
        LogGoodMessage(result ? DocTexts::ReceiptsDone : DocTexts::ReceiptsFailed);
        return result;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("GetBr_RLis"), what(e));
        LogGoodMessage(DocTexts::ReceiptListFailed);
        return false;
    }
}

bool TBranchSyncData::GetHavalehListFromCenter()
{
    if (!ConnectToCenter())
        return false;
    try {
        const auto list =
            BranchService->call(docRequest<centre::GetBr_HList>(*this)).GetBr_HListResult.value();
        if (list.isEmpty()) {
            LogGoodMessage(DocTexts::NoIssue);
            return true;
        }
        const double step = 100.0 / double(list.size());
        ResetProgress();
        LogGoodMessage(DocTexts::IssuesStart);
        DocumentTaker taker(*this);
        // A failed "BKH" stops the run; a failed "EYM" does not, but the run still answers
        // false: a failure once met is kept.
        bool any = false, failedOnce = false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto& h = list.at(i);
            LogGoodMessage(QString::number(i) + QStringLiteral(" : ") +
                           QString::number(h.Br_NuH.value()) + u' ' + h.Br_HSPrice.value().text());
            const QString kind = h.BR_HKind.value();
            if (kind == u"BKH" || kind == u"EYM") {
                // An absent request number is kept apart from 0, because report() updates the
                // draft whenever there is a value.
                CentreDocument d{kind,
                                 h.Br_IDH.value(),
                                 h.Br_NuH.value(),
                                 h.Br_HItem.value(),
                                 h.Br_HSPrice.value(),
                                 h.Br_DraftNuInBranch.present()
                                     ? std::optional<qint32>(h.Br_DraftNuInBranch.value())
                                     : std::nullopt};
                any = true;
                if (!taker.take(d)) {
                    failedOnce = true;
                    if (kind == u"BKH")
                        break;
                }
            }
            AdvanceProgress(step);
        }
        // Example: an EYM fails and the BKH after it succeeds; any and failedOnce are both true,
        // and the answer is false. A list with neither kind leaves any false and is answered false
        // too.
        const bool result = any && !failedOnce;
        LogGoodMessage(result ? DocTexts::IssuesDone : DocTexts::IssuesFailed);
        return result;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("GetBr_HList"), what(e));
        LogBadMessage(DocTexts::IssueListFailed, QString());
        return false;
    }
}

} // namespace tavrik::exchange::branch
