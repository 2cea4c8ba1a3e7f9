// Approved price changes from the centre. Each approval's lines go into a working invoice (a
// line per goods item at its new price) and are applied by Sodore_BrRecipeChangePrice in one
// transaction; the result rows are streamed into a temporary invoice at the centre and the
// approval marked there with the branch's action id (SetBrApproveProps, 123 accepted). An
// approval found applied already is only returned again; a failure of that return stops the
// run, so it is tried again by the next one.
#include "exchange/branch/BranchSyncData.h"

#include "exchange/centre/CentreClient.h"
#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <optional>

namespace tavrik::exchange::branch {

namespace {

namespace PriceTexts {
const QString NoApproval = QStringLiteral("مصوبه تغییر تغیمت جدیدی وجود ندارد");
const QString Start = QStringLiteral("شروع فرایند دریافت مصوبه های تغییر قیمت جدید");
const QString Receiving = QStringLiteral("دریافت داد های مصوبه تغییر قیمت شماره :  : ");
const QString Done = QStringLiteral("تمامی مصوبه های تغییر قیمت مربوط به شعبه از مرکز دریافت شدند");
const QString Failed = QStringLiteral("بروز خطا در دریافت مصوبه های تغییر قیمت شعبه از مرکز");
const QString ListFailed = QStringLiteral("بروز خطا در دریافت لیست مصوبه های تغییر قیمت از مرکز");
const QString Issued = QStringLiteral("پروسه صدور مصوبه تغییر قیمت به درستی ایجاد شد");
const QString Returning = QStringLiteral("قرار دادن نتیجه مصوبه تغییر قیمت در مرکز");
const QString Returned = QStringLiteral("نتیجه مصوبه تغییر قیمت به مرکز برگردانده شد");
const QString LinesFailed =
    QStringLiteral("بروز خطا در دریافت لیست کالاهای تغییر قیمت در مصوبه شماره ");
const QString CannotSend = QStringLiteral("عدم توانایی ارسال سفارشات ");
} // namespace PriceTexts

// Gives a request of the wanted operation with the branch's credentials already filled in, so the
// callers below set just the fields particular to their call. The operation type is named
// explicitly at the call, since it cannot be deduced from the argument.
template <class Op> Op priceRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

QString priceWhat(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Carries one approval through its steps for GetListApprovedChangePrice. It holds references to
// the engine and to the engine's connection, so it must not outlive the engine. The order is
// applied(), then for a new approval loadLines() and issue(), and last returnResult(). The steps
// report their own refusals and answer with an empty optional or false, which the caller takes as
// the end of the run.
class ApprovalTaker
{
public:
    explicit ApprovalTaker(TBranchSyncData& e) : m_e(e), m_db(e.connection()) {}

    // The action id of an approval applied before, or none.
    std::optional<qint64> applied(int approval)
    {
        // The local header row is the record that an approval was applied: its RecipeID is the
        // centre's approval number. With no row the answer is none and the approval is issued as
        // new. A database error is not caught here and goes up to the catch in
        // GetListApprovedChangePrice.
        db::Query q(m_db, QStringLiteral("SELECT brActID FROM BrRecipeChangePr_H WHERE RecipeID "
                                         "= :A"));
        q.bind(QStringLiteral("A"), approval);
        if (!q.first())
            return std::nullopt;
        return q.at(0).toInt64();
    }

    // The approval's lines into a working invoice; its id, or none (reported).
    std::optional<qint64> loadLines(int approval)
    {
        try {
            auto r = priceRequest<centre::GetBr_ApproveChangePriceD>(m_e);
            r.ApproveID = approval;
            const auto lines = m_e.service()->call(r).GetBr_ApproveChangePriceDResult.value();
            if (lines.isEmpty()) {
                m_e.LogGoodMessage(PriceTexts::NoApproval);
                return std::nullopt; // nothing to apply: the run stops, the approval waits
            }
            m_e.LogGoodMessage(PriceTexts::Start);
            // The working invoice is made after the empty-list check, so an approval without lines
            // leaves no header behind. The procedure's return value is the invoice id that the
            // line calls, issue() and drop() use.
            db::StoredProc t(m_db, QStringLiteral("New_TmpHFactor;1"));
            t.execProc();
            const qint64 tmp = t.returnValue();
            for (const auto& l : lines) {
                // An absent price and one that cannot be converted both become an empty optional,
                // and a negative one is refused with them. Zero passes. One bad price discards the
                // whole invoice, because an approval is applied with all its lines or not at all.
                const std::optional<Currency> price =
                    l.NewPrice.present() ? l.NewPrice.value().toCurrency() : std::nullopt;
                if (!price || *price < Currency()) {
                    m_e.LogBadMessage(QStringLiteral("N_TmpBill_Record"),
                                      QStringLiteral("the centre's new price of %1 is not a price")
                                          .arg(l.K_Code.value()));
                    drop(tmp);
                    return std::nullopt;
                }
                db::StoredProc sp(m_db, QStringLiteral("N_TmpBill_Record;1"));
                sp.param(QStringLiteral("Tmp_Id")) = db::Value(tmp);
                sp.param(QStringLiteral("A_Code")) = db::Value(m_e.FBrAnbar);
                sp.param(QStringLiteral("K_Code")) = db::Value(l.K_Code.value().trimmed());
                // The quantity is a fixed 1, as the line exists to carry the price: goods approved
                // at 25000 get a line of quantity 1 and price 25000.
                sp.param(QStringLiteral("K_Qty")) = db::Value(Quantity::fromWhole(1));
                sp.param(QStringLiteral("Price")) = db::Value(*price);
                sp.param(QStringLiteral("K_Kind")) = db::Value(QStringLiteral("F"));
                sp.execProc();
                // Exactly 1 means the line was taken; 0 or a negative code is a refusal. The
                // invoice is dropped at the first refusal, so issue() never receives one with
                // lines left out.
                if (sp.returnValue() != 1) {
                    m_e.LogBadMessage(QStringLiteral("N_TmpBill_Record"),
                                      QStringLiteral("RETURN_VALUE : ") +
                                          QString::number(sp.returnValue()));
                    drop(tmp);
                    return std::nullopt;
                }
            }
            return tmp;
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("N_TmpBill_Record"), priceWhat(x));
            m_e.LogGoodMessage(PriceTexts::LinesFailed + QString::number(approval));
            return std::nullopt;
        }
    }

    // Applies the working invoice and gives the branch's action id, or none after a refusal or an
    // exception. In both failure cases control falls through to drop(), so the invoice is removed
    // here and the caller must not use the id again.
    std::optional<qint64> issue(int approval, qint64 tmp, const QString& desc)
    {
        const QString cnt = QStringLiteral("Cnt AppID : %1 / RETURN_VALUE : ").arg(approval);
        try {
            db::StoredProc sp(m_db, QStringLiteral("Sodore_BrRecipeChangePrice;1"));
            sp.param(QStringLiteral("TmpId")) = db::Value(tmp);
            sp.param(QStringLiteral("BrApproveID")) = db::Value(approval);
            sp.param(QStringLiteral("AppDesc")) = db::Value(desc);
            // BrActID goes in as 0 and is read back from the same parameter after execution; that
            // value is the action id returnResult() later sends to the centre as BrRefId.
            sp.param(QStringLiteral("BrActID")) = db::Value(qint64(0));
            sp.execProc();
            const int rv = sp.returnValue();
            // Zero counts as success along with positive codes. For a refusal the logged text
            // joins both numbers: approval 17 with code -2 gives "Cnt AppID : 17 / RETURN_VALUE :
            // -2".
            if (rv >= 0) {
                m_e.LogGoodMessage(PriceTexts::Issued + QStringLiteral("\rشماره مصوبه = ") +
                                   QString::number(approval));
                return sp.param(QStringLiteral("BrActID")).asInt64();
            }
            if (rv == -123)
                m_e.LogBadMessage(QStringLiteral("Sodore_ApproveChangeBrPrice"),
                                  cnt + QString::number(rv));
            else if (rv == -1 || rv == -2)
                m_e.LogBadMessage(QStringLiteral("Sodore_ApproveChangeBrPrice\r\nموردی برای صدور "
                                                 "در تمپ وجود ندارد"),
                                  cnt + QString::number(rv));
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("Sodore_BrRecipeChangePrice"), priceWhat(x));
        }
        drop(tmp);
        return std::nullopt;
    }

    // Called when issue() gave no action id, so it works by the approval number. The outcome is
    // logged and not returned, because the caller has already set its result to false. It matters
    // for the next run: a header row left for this approval would make applied() find it and skip
    // the issuing.
    void undo(int approval)
    {
        try {
            db::StoredProc sp(m_db, QStringLiteral("Del_BrRecipeChangePrice"));
            sp.param(QStringLiteral("RecipeID")) = db::Value(approval);
            sp.execProc();
            if (sp.returnValue() == -123)
                m_e.LogBadMessage(QStringLiteral("Error in Del_BrRecipeChangePrice , Return Vale "
                                                 "is : "),
                                  QString::number(sp.returnValue()));
            else if (sp.returnValue() == 123)
                m_e.LogGoodMessage(QStringLiteral("Exec Del_BrRecipeChangePrice "));
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("Error in Del_BrRecipeChangePrice"), priceWhat(x));
        }
    }

    // The result rows to a temporary invoice at the centre, and the approval marked there.
    bool returnResult(int approval, qint64 actionId)
    {
        // The rows are read from the branch's own result table, not kept from issue(), so the same
        // code serves an approval applied in an earlier run. The inner block ends the query before
        // the calls to the centre begin.
        QList<centre::StreamedLine> rows;
        {
            db::Query q(m_db, QStringLiteral("SELECT K_Code, EffectedQty, OldPrice, NewPrice FROM "
                                             "BrRecipeChangePr_R WHERE RecipeID = :A ORDER BY "
                                             "RowId"));
            q.bind(QStringLiteral("A"), approval).exec();
            while (q.next())
                rows << centre::StreamedLine{q.at(0).toString().trimmed(),
                                             *Currency::parse(q.at(1).toQuantity().toString()),
                                             q.at(2).toCurrency(), q.at(3).toCurrency()};
        }
        m_e.LogGoodMessage(PriceTexts::Returning);
        // -1 stands for no invoice, and the check after the call treats the same answer from the
        // centre as a failure. This id belongs to the centre's database and has nothing to do with
        // the local working invoice.
        int tmp = -1;
        try {
            auto r = priceRequest<centre::New_TmpHFactor>(m_e);
            r.GCode = QString();
            r.FactorDate = QString();
            tmp = m_e.service()->call(r).New_TmpHFactorResult.value();
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("New_TmpHFactor"), priceWhat(x));
            return false;
        }
        if (tmp == -1)
            return false;
        QStringList batches;
        try {
            // The rows are packed into parameter texts before the first is sent, so an error in
            // packing ends the step with no line delivered. The callback supplies the line's
            // amount, truncated in the multiplication and passed on as whole rials.
            batches = centre::BuildStreamedParams(rows, [](const centre::StreamedLine& l) {
                return Currency::fromRials(
                    l.third.times(*Quantity::parse(l.second.toString()), Rounding::Truncate)
                        .whole());
            });
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("TN_TmpBill_Record"), priceWhat(x));
            return false;
        }
        // The batches all go to the same centre invoice, one after another. A negative answer or
        // an exception leaves before SetBrApproveProps, so an approval is never marked there with
        // part of its rows. The next run finds it through applied() and starts again with a new
        // invoice.
        for (const QString& b : batches) {
            try {
                auto r = priceRequest<centre::N_TmpBill_Record>(m_e);
                r.Tmp_Id = tmp;
                r.streamedParams = b;
                const int answer = m_e.service()->call(r).N_TmpBill_RecordResult.value();
                if (answer < 0) {
                    m_e.LogGoodMessage(centre::TmpBillRecordRefusal(answer));
                    m_e.LogGoodMessage(PriceTexts::CannotSend);
                    return false;
                }
            } catch (const std::exception& x) {
                m_e.LogBadMessage(QStringLiteral("TN_TmpBill_Record"), priceWhat(x));
                return false;
            }
        }
        try {
            auto r = priceRequest<centre::SetBrApproveProps>(m_e);
            r.ApproveID = approval;
            r.TmpId = tmp;
            r.BrRefId = actionId;
            const int answer = m_e.service()->call(r).SetBrApprovePropsResult.value();
            // This call has its own success code, so a test for negative values as used for the
            // batches would not do: an answer of 0 is a failure here.
            if (answer != 123) {
                m_e.LogBadMessage(QStringLiteral("SetBrApproveProps"),
                                  QStringLiteral("RETURN_VALUE : ") + QString::number(answer));
                return false;
            }
        } catch (const std::exception& x) {
            m_e.LogBadMessage(QStringLiteral("SetBrApproveProps"), priceWhat(x));
            return false;
        }
        m_e.LogGoodMessage(PriceTexts::Returned);
        return true;
    }

private:
    // Deletes the lines before their header, so a failure between the two statements cannot leave
    // lines without one. An exception is written to the error log and goes no further, which lets
    // the caller still report the refusal that led here.
    void drop(qint64 tmp)
    {
        try {
            db::Query(m_db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I"))
                .bind(QStringLiteral("I"), tmp)
                .exec();
            db::Query(m_db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :I"))
                .bind(QStringLiteral("I"), tmp)
                .exec();
        } catch (const std::exception& x) {
            app::LogMessage(QStringLiteral("BranchSyncData"), priceWhat(x));
        }
    }

    TBranchSyncData& m_e;
    db::Connection& m_db;
};

} // namespace

// Walks the centre's list in the order received and stops at the first approval that fails. With
// approvals 5, 6 and 7 where 6 is refused, 5 stays applied and returned, 7 is not touched, and the
// answer is false.
bool TBranchSyncData::GetListApprovedChangePrice()
{
    if (!ConnectToCenter())
        return false;
    bool result = false;
    try {
        const auto list =
            BranchService->call(priceRequest<centre::GetBr_ApproveChangePriceH>(*this))
                .GetBr_ApproveChangePriceHResult.value();
        // No approvals is a success. Leaving here also keeps the division below from meeting a
        // zero size; four approvals give a step of 25.
        if (list.isEmpty()) {
            LogGoodMessage(PriceTexts::NoApproval);
            return true;
        }
        const double step = 100.0 / double(list.size());
        ResetProgress();
        LogGoodMessage(PriceTexts::Start);
        ApprovalTaker taker(*this);
        for (const auto& a : list) {
            const int id = a.Br_AppID.value();
            // An approval with a local header must not pass through issue() again, as that would
            // run the price change a second time. Its stored action id goes straight to
            // returnResult().
            if (const std::optional<qint64> act = taker.applied(id)) {
                result = taker.returnResult(id, *act);
                if (!result)
                    break;
                continue;
            }
            LogGoodMessage(PriceTexts::Receiving + QString::number(id));
            const std::optional<qint64> tmp = taker.loadLines(id);
            result = tmp.has_value();
            if (result) {
                const std::optional<qint64> act = taker.issue(id, *tmp, a.Br_AppDesc.value());
                if (!act) {
                    result = false;
                    taker.undo(id);
                } else {
                    result = taker.returnResult(id, *act);
                }
            }
            if (!result)
                break;
            AdvanceProgress(step);
        }
        if (result)
            LogGoodMessage(PriceTexts::Done);
        else
            LogBadMessage(PriceTexts::Failed, QString());
        return result;
    } catch (const std::exception& x) {
        // Reached when fetching the list fails, and also for database errors from applied() or
        // from the row query in returnResult(), which have no handler of their own.
        LogBadMessage(QStringLiteral("GetBr_Approved Change Price H"), priceWhat(x));
        LogGoodMessage(PriceTexts::ListFailed);
        return false;
    }
}

} // namespace tavrik::exchange::branch
