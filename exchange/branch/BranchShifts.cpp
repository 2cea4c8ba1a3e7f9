// Closed shifts to the centre: per cash desk and cashier of a shift, the sales and the returns of
// each person group become one centre invoice each, their goods lines streamed in batches of at
// most 20 with control sums; then the shift's money summary. The centre first drops whatever an
// earlier attempt left for the shift, cash desk and cashier, so an attempt cut short anywhere
// (a refusal, a lost answer, the program stopped) is sent again whole by the next run.
//
// The row of Pos_ShiftD is marked sent (SToCnt) once the centre issued its invoices, and its
// summary apart from it (SumToCnt) once the centre took the summary: a row whose summary failed
// is picked again, and only its summary is sent.
#include "exchange/branch/BranchSyncData.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "exchange/centre/CentreClient.h"
#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>

namespace tavrik::exchange::branch {

namespace {

namespace ShiftTexts {
// The texts that end in a blank or a colon get the shift number appended by the caller, while
// NoReturns takes it through %1; a reworded text has to keep whichever form its caller relies on.
const QString SalesFailed = QStringLiteral("عملیات ارسال فروش با شکست مواجه شد : شماره شیفت ");
const QString ReturnsFailed =
    QStringLiteral("عملیات ارسال برگشت از فروش با شکست مواجه شد : شماره شیفت ");
const QString Finished = QStringLiteral("عملیات ارسال شیفت های بسته شده به اتمام رسید");
const QString Stopped =
    QStringLiteral("در ارسال شیفتهای بسته شده خطایی رخ داده و عملیات متوقف گردید.");
const QString NoReturns = QStringLiteral("در شیفت شماره %1 هیچ فاکتور برگشت از فروشی ثبت نشده است");
const QString SummarySending = QStringLiteral("ارسال خلاصه عملکرد شیفت به مرکز");
const QString SummarySent = QStringLiteral("خلاصه عملکرد شیفت به مرکز بدرستی ارسال شد");
const QString SummaryRefused = QStringLiteral("در ارسال خلاصه عملکرد شیفت خطایی رخ داده است.");
const QString SummaryFailed = QStringLiteral("خطا در ارسال داده های مربوط به خلاصه عملکرد شیفت ");
const QString NoActivity = QStringLiteral("در شیفت مورد نظر عملکردی ثبت نشده است");
const QString NothingClosed = QStringLiteral("هیج شیفت بسته شده ای برای ارسال به مرکز وجود ندارد");
const QString NothingToSend = QStringLiteral("داده ای برای ارسال وجود ندارد");
const QString AllStart =
    QStringLiteral("شروع فرایند ارسال دادهای مربوط به شیفت های بسته شده ( فروش و برگشت از فروش) ");
const QString OneStart =
    QStringLiteral("شروع فرایند ارسال دادهای مربوط به شیفت های بسته شده : شماره شیفت  ");
const QString LinesFailed = QStringLiteral("خطا در هنگام ارسال رکوردهای فاکتور به مرکز");
} // namespace ShiftTexts

// Builds an empty request of any centre operation with the branch's credentials already filled in.
// Each call to the centre in this file starts from here, so a new call made the same way cannot
// leave them out.
template <class Op> Op shiftRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

QString shiftWhat(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// A null column counts as zero, so discounts and amounts that were left unset can be summed and
// printed without a check at each use.
Currency asCurrency(const db::Field& f)
{
    return f.isNull() ? Currency() : f.toCurrency();
}

// A line's amount: quantity x price, truncated to whole rials.
Currency truncatedAmount(const centre::StreamedLine& l)
{
    // The line keeps its quantity in a Currency field (second), so it goes through text back to a
    // Quantity before it multiplies the price (third). The fraction is dropped, not rounded: 2.5 x
    // 1001 = 2502.5 becomes 2502.
    return Currency::fromRials(
        (l.third.times(*Quantity::parse(l.second.toString()), Rounding::Truncate)).whole());
}

// One person group of a shift's sales or returns.
struct PersonGroup
{
    // Together these identify the group. Both are bound again in readRows to find the group's
    // goods rows, with an empty text where the invoice had no value.
    QString person, account;
    Currency invoiceDiscount; // sales only: the group's invoice-level discounts
};

// Sends the invoices of one shift, cash desk and cashier. It borrows the connection, the centre
// service and the log from the TBranchSyncData that creates it, and neither marks rows in the
// database nor drops what it left at the centre: both are up to SendClosedShiftDataToCenter.
class ShiftSender
{
public:
    ShiftSender(TBranchSyncData& e, int shift, const QString& cash, const QString& cashier,
                const QString& date)
        : m_e(e), m_db(e.connection()), m_shift(shift), m_cash(cash), m_cashier(cashier),
          m_date(date)
    {
    }

    // The sales (or returns) of every group; `actionId` the centre's id of the last one issued.
    bool send(bool sales, qint64& actionId)
    {
        const QList<PersonGroup> groups = readGroups(sales);
        // No groups is a success, so a shift without returns can still be marked sent. `actionId`
        // then keeps the value the caller gave it, which is -1 in SendClosedShiftDataToCenter.
        if (groups.isEmpty()) {
            if (!sales)
                m_e.LogGoodMessage(ShiftTexts::NoReturns.arg(m_shift));
            return true;
        }
        // The first failing group ends the loop. Groups before it may already have their invoice
        // at the centre; the caller removes those by dropping the whole shift, cash desk and
        // cashier.
        for (const PersonGroup& g : groups)
            if (!sendGroup(sales, g, actionId))
                return false;
        return true;
    }

private:
    // Sales by the person and account of their buyer (an anonymous sale by its default person),
    // returns by those of their return.
    QList<PersonGroup> readGroups(bool sales)
    {
        // The person comes from the account's entry in Guys_Acc first and from the invoice's own
        // Guy_Code second. UnTakhfif is summed here, over the invoice heads, because the join to
        // the goods lines in readRows would count it once for every line. Returns select a plain
        // 0, as their request carries no such discount.
        QList<PersonGroup> out;
        db::Query q(
            m_db,
            sales
                ? QStringLiteral("SELECT COALESCE(G.G_Code, H.Guy_Code, '') AS P, "
                                 "COALESCE(H.Debit_AccCode, '') AS A, SUM(H.UnTakhfif) AS U FROM "
                                 "H_Retail H LEFT JOIN Guys_Acc G ON G.Acc_Code = H.Debit_AccCode "
                                 "WHERE H.PSh_ID = :S AND H.Cash_Code = :C AND H.Cashier_Code = :R "
                                 "GROUP BY COALESCE(G.G_Code, H.Guy_Code, ''), "
                                 "COALESCE(H.Debit_AccCode, '') ORDER BY 1, 2")
                : QStringLiteral("SELECT COALESCE(G.G_Code, H.Guy_Code, '') AS P, "
                                 "COALESCE(H.Credit_AccCode, '') AS A, 0 AS U FROM Pos_BVajh B "
                                 "JOIN H_BFO H ON H.Id_BFO = B.HBFO_Id LEFT JOIN Guys_Acc G ON "
                                 "G.Acc_Code = H.Credit_AccCode WHERE B.PSh_ID = :S AND "
                                 "B.PBV_Cash_Code = :C AND B.PBV_Cashier_Code = :R GROUP BY "
                                 "COALESCE(G.G_Code, H.Guy_Code, ''), COALESCE(H.Credit_AccCode, "
                                 "'') ORDER BY 1, 2"));
        q.bind(QStringLiteral("S"), m_shift)
            .bind(QStringLiteral("C"), m_cash)
            .bind(QStringLiteral("R"), m_cashier)
            .exec();
        while (q.next())
            out << PersonGroup{q[u"P"].toString().trimmed(), q[u"A"].toString().trimmed(),
                               asCurrency(q[u"U"])};
        return out;
    }

    // The group's goods rows summed per goods code, price and unit discount.
    QList<centre::StreamedLine> readRows(bool sales, const PersonGroup& g)
    {
        // The joins and the COALESCE expressions must stay the same as those in readGroups. A
        // group is found again only by comparing the same expressions with its person and account,
        // so a change in one query alone would leave goods rows out or put them under another
        // group.
        db::Query q(
            m_db,
            sales
                ? QStringLiteral("SELECT D.K_Code, D.Price, D.K_Qty1, D.Sum_Takhfif FROM D_Retail "
                                 "D JOIN H_Retail H ON H.R_Nu = D.R_Nu LEFT JOIN Guys_Acc G ON "
                                 "G.Acc_Code = H.Debit_AccCode WHERE H.PSh_ID = :S AND "
                                 "H.Cash_Code = :C AND H.Cashier_Code = :R AND "
                                 "COALESCE(H.Debit_AccCode, '') = :A AND COALESCE(G.G_Code, "
                                 "H.Guy_Code, '') = :P ORDER BY D.RowId")
                : QStringLiteral("SELECT D.K_Code, D.Price, D.K_Qty1, D.Sum_Takhfif FROM Pos_BVajh "
                                 "B JOIN H_BFO H ON H.Id_BFO = B.HBFO_Id JOIN D_BFO D ON D.NuBFO "
                                 "= H.NuBFO LEFT JOIN Guys_Acc G ON G.Acc_Code = H.Credit_AccCode "
                                 "WHERE B.PSh_ID = :S AND B.PBV_Cash_Code = :C AND "
                                 "B.PBV_Cashier_Code = :R AND COALESCE(H.Credit_AccCode, '') = :A "
                                 "AND COALESCE(G.G_Code, H.Guy_Code, '') = :P ORDER BY D.RowId"));
        q.bind(QStringLiteral("S"), m_shift)
            .bind(QStringLiteral("C"), m_cash)
            .bind(QStringLiteral("R"), m_cashier)
            .bind(QStringLiteral("A"), g.account)
            .bind(QStringLiteral("P"), g.person)
            .exec();
        // `rows` keeps the order in which each combination first appears (by D.RowId), and `at`
        // maps its key to its position in that list.
        QList<centre::StreamedLine> rows;
        QHash<QString, qsizetype> at;
        while (q.next()) {
            const QString code = q[u"K_Code"].toString().trimmed();
            const Currency price = asCurrency(q[u"Price"]);
            const Quantity qty = q[u"K_Qty1"].toQuantity();
            const Currency discount = asCurrency(q[u"Sum_Takhfif"]);
            // A sale row carries its discount; a return row its unit discount.
            const Currency unit =
                qty.isZero() ? Currency()
                             : Currency::fromScaled(discount.scaled() * 1000 / qty.scaled());
            // The unit discount is part of the key for sales too, so the same goods at the same
            // price but with another discount per unit stay on a separate line. Example: 2 units
            // with discount 100 and 3 units with discount 150 both give 50 per unit and become one
            // line of 5; 1 unit with discount 80 starts a new line.
            const QString key = code + u'|' + price.toString() + u'|' + unit.toString();
            // StreamedLine holds the quantity as a Currency, so it is converted through its text.
            const Currency q4 = *Currency::parse(qty.toString());
            if (at.contains(key)) {
                centre::StreamedLine& l = rows[at.value(key)];
                l.second += q4;
                // Only sales add up the discount, as their line carries the total. A return line
                // carries the unit discount, which the key already makes equal for all merged
                // rows; adding it would multiply it by the number of rows.
                if (sales)
                    l.fourth += discount;
                continue;
            }
            // The size is read before the append, so it is the index the new line is about to get.
            // Swapping the two statements would point every key one place too far.
            at.insert(key, rows.size());
            rows << centre::StreamedLine{code, q4, price, sales ? discount : unit};
        }
        return rows;
    }

    // Works in a fixed order: the centre opens a temporary invoice and answers its id, the goods
    // lines are recorded under that id batch by batch, and then the sodore call turns it into the
    // real invoice with the totals. Any failing step answers false and leaves the cleaning up to
    // the caller.
    bool sendGroup(bool sales, const PersonGroup& g, qint64& actionId)
    {
        int tmp = 0;
        try {
            auto r = shiftRequest<centre::New_TmpHFactor>(m_e);
            r.GCode = g.person;
            r.FactorDate = m_date;
            tmp = m_e.service()->call(r).New_TmpHFactorResult.value();
        } catch (const std::exception&) {
            // Nothing is logged at this point; the caller's message with the shift number is the
            // trace of this failure.
            return false;
        }
        // Only a positive id names a temporary invoice. Zero or less means that none was opened,
        // so no line may be sent.
        if (tmp <= 0)
            return false;
        const QList<centre::StreamedLine> rows = readRows(sales, g);
        // For returns the fourth field is a discount per unit, so the line's share is that times
        // its quantity: 50 per unit on 2.5 units gives 125. Sales pass an empty function to
        // BuildStreamedParams instead, since their field already holds the whole line's discount.
        const centre::MiddleShare discountShare = [](const centre::StreamedLine& l) {
            return l.fourth.times(*Quantity::parse(l.second.toString()), Rounding::Truncate);
        };
        QStringList batches;
        try {
            // All batches are built before the first one is sent, so an error in building them
            // leaves no recorded lines at the centre, just the temporary invoice.
            batches = centre::BuildStreamedParams(rows, truncatedAmount,
                                                  sales ? centre::MiddleShare() : discountShare);
        } catch (const std::exception& e) {
            m_e.LogBadMessage(QStringLiteral("TN_TmpBill_RecordResponse"), shiftWhat(e),
                              ShiftTexts::LinesFailed);
            return false;
        }
        // These totals run over the same merged rows, with the same amount and discount functions,
        // as the batches, so the issuing call states figures that match the lines sent. `items` is
        // a sum of quantities held as Currency. Example for a sale: 2 x 1500 with discount 100 and
        // 1 x 700 without one give items 3, amount 3700 and discount 100.
        Currency items, amount, discount;
        for (const centre::StreamedLine& l : rows) {
            items += l.second;
            amount += truncatedAmount(l);
            discount += sales ? l.fourth : discountShare(l);
        }
        // Batches go one after another under the same temporary id, and the first that fails ends
        // the group, so the issuing call below is reached only when every batch was accepted.
        for (const QString& batch : batches) {
            int answer = 0;
            try {
                auto r = shiftRequest<centre::N_TmpBill_Record>(m_e);
                r.Tmp_Id = tmp;
                r.streamedParams = batch;
                answer = m_e.service()->call(r).N_TmpBill_RecordResult.value();
            } catch (const std::exception& e) {
                m_e.LogBadMessage(QStringLiteral("TN_TmpBill_RecordResponse"), shiftWhat(e),
                                  ShiftTexts::LinesFailed);
                return false;
            }
            // Here exactly 1 means accepted; other positive answers are refusals as well, unlike
            // in the issuing call below, which takes any answer above zero.
            if (answer != 1) {
                // The centre's known refusal codes have their own text; a code without one falls
                // back to a general message, and the number itself is logged in either case.
                QString text = centre::TmpBillRecordRefusal(answer);
                if (text.isEmpty())
                    text = sales ? QStringLiteral("عدم توانایی ارسال رکوردهای فاکتور ")
                                 : QStringLiteral("عدم توانایی در ارسال رکوردهای فاکتور");
                m_e.LogBadMessage(QStringLiteral("TN_TmpBill_RecordResponse"),
                                  QStringLiteral("TN_TmpBill_RecordResponse Result Values : ") +
                                      QString::number(answer),
                                  text);
                return false;
            }
        }
        const QString proc =
            sales ? QStringLiteral("sodore_BrFoResponse") : QStringLiteral("sodore_BrBFoResponse");
        try {
            int answer = 0;
            // The id is held apart from `actionId` until the answer has been checked, so the id in
            // a refused answer never reaches the caller.
            qint64 act = -1;
            if (sales) {
                auto r = shiftRequest<centre::sodore_BrFo>(m_e);
                r.Tmp_Id = tmp;
                r.BrNuShift = m_shift;
                r.BrChCode = m_cash;
                r.BrChrCode = m_cashier;
                r._Items = centre::Decimal::from(items);
                r._SPrice = centre::Decimal::from(amount);
                r._STakh = centre::Decimal::from(discount);
                // The group's invoice-level discount travels apart from the line discounts in
                // _STakh. Only the sales request has this value set.
                r._UnTack = centre::Decimal::from(g.invoiceDiscount);
                r._Desc = QStringLiteral("فاکتورهای فروش شیفت ") + QString::number(m_shift) +
                          QStringLiteral("مربوط به شخص ") + g.person;
                const auto a = m_e.service()->call(r);
                answer = a.sodore_BrFoResult.value();
                act = a.BrActID.value();
            } else {
                auto r = shiftRequest<centre::sodore_BrBFo>(m_e);
                r.Tmp_Id = tmp;
                r.BrNuShift = m_shift;
                r.BrChCode = m_cash;
                r.BrChrCode = m_cashier;
                r._Items = centre::Decimal::from(items);
                r._SPrice = centre::Decimal::from(amount);
                r._STakh = centre::Decimal::from(discount);
                const auto a = m_e.service()->call(r);
                answer = a.sodore_BrBFoResult.value();
                act = a.BrActID.value();
            }
            // A refusal resets `actionId` to -1, even when an earlier group had set it, so the
            // caller is not left with the id of an invoice it is about to drop.
            if (answer <= 0) {
                actionId = -1;
                m_e.LogBadMessage(proc, (sales ? QStringLiteral("Error in Sodore_BrFo Result Value "
                                                                "From Web Server is : ")
                                               : QStringLiteral("Error in Sodore_BrBFo Result "
                                                                "Value From Web Server is : ")) +
                                            QString::number(answer));
                return false;
            }
            // Each issued group overwrites the id: groups answered with 11, 12 and 13 leave 13,
            // and that one is stored in Pos_ShiftD.
            actionId = act;
        } catch (const std::exception& e) {
            m_e.LogBadMessage(proc, shiftWhat(e),
                              sales ? QStringLiteral("Error in Exec sodore_BrFoResponse")
                                    : QStringLiteral("Error in Exec sodore_BrBFoResponse"));
            return false;
        }
        return true;
    }

    // Both are references into the creating object, so the sender must not outlive it. It is used
    // as a local variable inside one of that object's methods.
    TBranchSyncData& m_e;
    db::Connection& m_db;
    int m_shift;
    QString m_cash, m_cashier, m_date;
};

} // namespace

// Sends one cash desk and cashier of a shift and answers whether the summary reached the centre in
// the end. The last parameter is ignored: the date is read from Pos_ShiftH.
bool TBranchSyncData::SendClosedShiftDataToCenter(int ShiftID, const QString& ChCode,
                                                  const QString& ChrCode, const QString&)
{
    if (!ConnectToCenter())
        return false;
    // The current time is only the fallback for a shift with no head row or with a null ShiftDate.
    QDateTime date = Clock::now();
    bool salesSent = false;
    try {
        db::Query h(m_db, QStringLiteral("SELECT ShiftDate FROM Pos_ShiftH WHERE PSh_ID = :S"));
        h.bind(QStringLiteral("S"), ShiftID);
        if (h.first() && !h.at(0).isNull())
            date = h.at(0).toDateTime();
        // MAX over no rows is null, which COALESCE turns into 0, so the query answers one row in
        // every case and an unknown cash desk or cashier counts as not sent.
        db::Query d(m_db, QStringLiteral("SELECT COALESCE(MAX(SToCnt), 0) FROM Pos_ShiftD WHERE "
                                         "PSH_HID = :S AND Ch_Code = :C AND Chr_Code = :R"));
        d.bind(QStringLiteral("S"), ShiftID)
            .bind(QStringLiteral("C"), ChCode)
            .bind(QStringLiteral("R"), ChrCode);
        salesSent = d.first() && d.at(0).toInt() == 1;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("SendClosedShiftDataToCenter"), shiftWhat(e));
        return false;
    }
    // The centre gets the Gregorian date as text, such as 2024/03/05; the log line further down
    // shows the same day in the solar calendar.
    const QString dateText = date.date().toString(QStringLiteral("yyyy/MM/dd"));
    bool answer = false;
    if (salesSent) {
        // The centre issued this row's invoices earlier: only its summary is still due.
        answer = SendMiniShiftDataToCenter(ShiftID, ChCode, ChrCode, dateText);
    } else {
        // Asks the centre to delete what it holds for this shift, cash desk and cashier. It runs
        // before the first group and again after a failure. An error here is logged and does not
        // change the answer; if the drop after a failure does not get through, the one at the
        // start of the next run covers the same data.
        auto dropPartial = [&] {
            try {
                auto r = shiftRequest<centre::del_BrPrePosShift>(*this);
                r.PosShiftID = ShiftID;
                r.BrChCode = ChCode;
                r.BrChrCode = ChrCode;
                BranchService->call(r);
            } catch (const std::exception& e) {
                LogBadMessage(QStringLiteral("del_BrPrePosShift"), shiftWhat(e));
            }
        };
        dropPartial();
        // -1 is what gets stored when no group was issued, for example in CntBFoActID for a shift
        // without returns.
        qint64 salesAct = -1, returnsAct = -1;
        ShiftSender sender(*this, ShiftID, ChCode, ChrCode, dateText);
        // Returns are tried only after all sales went through, and a failure in either drops both.
        // Sales and returns share one mark, SToCnt, so the centre must not keep one without the
        // other.
        if (!sender.send(true, salesAct)) {
            LogGoodMessage(ShiftTexts::SalesFailed + QString::number(ShiftID));
            dropPartial();
        } else if (!sender.send(false, returnsAct)) {
            LogGoodMessage(ShiftTexts::ReturnsFailed + QString::number(ShiftID));
            dropPartial();
        } else {
            // The mark is set before the summary goes out, because the summary's own mark is
            // written only on rows with SToCnt = 1. If this update fails, the summary is still
            // sent but neither mark is set, and the next run drops the invoices and sends
            // everything again.
            try {
                db::Query(m_db, QStringLiteral("UPDATE Pos_ShiftD SET SToCnt = 1, SToCntDate = "
                                               ":T, CntFoActID = :F, CntBFoActID = :B WHERE "
                                               "PSH_HID = :S AND Ch_Code = :C AND Chr_Code = :R"))
                    .bind(QStringLiteral("T"), Clock::now())
                    .bind(QStringLiteral("F"), salesAct)
                    .bind(QStringLiteral("B"), returnsAct)
                    .bind(QStringLiteral("S"), ShiftID)
                    .bind(QStringLiteral("C"), ChCode)
                    .bind(QStringLiteral("R"), ChrCode)
                    .exec();
            } catch (const std::exception& e) {
                LogBadMessage(QStringLiteral("SendClosedShiftDataToCenter"), shiftWhat(e));
            }
            // From here on the answer depends on the summary alone. If it fails, the invoices stay
            // at the centre and are not dropped, as SToCnt already tells the next run to skip
            // them.
            answer = SendMiniShiftDataToCenter(ShiftID, ChCode, ChrCode, dateText);
            LogGoodMessage(QStringLiteral(" شیفت شماره ") + QString::number(ShiftID) +
                           QStringLiteral(" به تاریخ ") + DateTimeToSolarText(date.date()) +
                           QStringLiteral(" ارسال شد"));
        }
    }
    LogGoodMessage(answer ? ShiftTexts::Finished : ShiftTexts::Stopped);
    return answer;
}

// Sends the shift's money rows and its sales and return totals for one cash desk and cashier. It
// is called right after the invoices were issued, or by itself in a later run when only the
// summary is due. All figures are read first, so a database error means no request is made.
bool TBranchSyncData::SendMiniShiftDataToCenter(int ShiftID, const QString& ChCode,
                                                const QString& ChrCode, const QString& ShiftDate)
{
    if (!ConnectToCenter())
        return false;
    // One text for all money rows: five fields joined by commas, rows joined by #. Two rows look
    // like 101,Cash,500,500,500#102,Bank,200,200,200.
    QString detail;
    int foNumber = 0, bfoNumber = 0;
    Currency foAmount, bfoAmount;
    try {
        db::Query v(m_db, QStringLiteral("SELECT V.Cs_AccCode, A.Acc_Name, V.SayByChrAmount, "
                                         "V.ChrRealVajh, V.SysFinalValue FROM Pos_ShiftVajh V "
                                         "JOIN Accounting_Code A ON A.Acc_Code = V.Cs_AccCode "
                                         "WHERE V.PSh_HID = :S AND V.Ch_Code = :C AND V.Chr_Code "
                                         "= :R ORDER BY V.RowId"));
        v.bind(QStringLiteral("S"), ShiftID)
            .bind(QStringLiteral("C"), ChCode)
            .bind(QStringLiteral("R"), ChrCode)
            .exec();
        QStringList rows;
        while (v.next())
            rows << QStringList{v.at(0).toString().trimmed(), v.at(1).toString().trimmed(),
                                asCurrency(v.at(2)).toString(), asCurrency(v.at(3)).toString(),
                                asCurrency(v.at(4)).toString()}
                        .join(u',');
        // Without money rows there is no summary to send. The method answers false, makes no
        // request and leaves SumToCnt as it was.
        if (rows.isEmpty())
            return false;
        detail = rows.join(u'#');
        // The net amount of the sales, from the invoice heads. Each SUM has its own COALESCE
        // because a single null sum would make the whole expression null. Example: SumPrice 1000,
        // Tot_Af 50, Sum_Tax 90, UnTakhfif 20, SumTakhfif 30 and Tot_Ka 10 give 1140 - 60 = 1080.
        db::Query f(m_db, QStringLiteral("SELECT COUNT(R_Nu), COALESCE(SUM(SumPrice), 0) + "
                                         "COALESCE(SUM(Tot_Af), 0) + COALESCE(SUM(Sum_Tax), 0) - "
                                         "(COALESCE(SUM(UnTakhfif), 0) + COALESCE(SUM(SumTakhfif), "
                                         "0) + COALESCE(SUM(Tot_Ka), 0)) FROM H_Retail WHERE "
                                         "PSh_ID = :S AND Cash_Code = :C AND Cashier_Code = :R"));
        f.bind(QStringLiteral("S"), ShiftID)
            .bind(QStringLiteral("C"), ChCode)
            .bind(QStringLiteral("R"), ChrCode)
            .first();
        foNumber = f.at(0).toInt();
        foAmount = asCurrency(f.at(1));
        // The same net formula for the returns, reached through Pos_BVajh because that table
        // carries the shift, cash desk and cashier used for returns. With no returns it still
        // answers one row, a count of 0 and an amount of 0.
        db::Query b(m_db, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(H.SumPrice - (H.UnTakhfif "
                                         "+ H.SumTakhfif) + H.Sum_Tax + H.Tot_Af - H.Tot_Ka), 0) "
                                         "FROM Pos_BVajh B JOIN H_BFO H ON H.Id_BFO = B.HBFO_Id "
                                         "WHERE B.PSh_ID = :S AND B.PBV_Cash_Code = :C AND "
                                         "B.PBV_Cashier_Code = :R"));
        b.bind(QStringLiteral("S"), ShiftID)
            .bind(QStringLiteral("C"), ChCode)
            .bind(QStringLiteral("R"), ChrCode)
            .first();
        bfoNumber = b.at(0).toInt();
        bfoAmount = asCurrency(b.at(1));
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("BrSetShiftData"), shiftWhat(e), ShiftTexts::SummaryFailed);
        return false;
    }
    LogGoodMessage(ShiftTexts::SummarySending);
    try {
        auto r = shiftRequest<centre::BrSetShiftData>(*this);
        r.BrShiftID = ShiftID;
        r.BrChCode = ChCode;
        r.BrChrCode = ChrCode;
        r.ShiftDate = ShiftDate;
        r.TotFoNumber = foNumber;
        r.TotFoAmount = foAmount.toDouble();
        r.TotBfoNumber = bfoNumber;
        r.TotBfoAmount = bfoAmount.toDouble();
        // These two totals are always sent as zero; nothing in the branch's figures is read for
        // them.
        r.TotHazine = 0.0;
        r.TotDaramad = 0.0;
        r.ShiftVajhDetail = detail;
        const int answer = BranchService->call(r).BrSetShiftDataResult.value();
        // Only a negative answer is a refusal here; zero passes, unlike in the calls that open or
        // issue an invoice.
        if (answer < 0) {
            ShowBox(ShiftTexts::SummaryRefused);
            return false;
        }
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("BrSetShiftData"), shiftWhat(e), ShiftTexts::SummaryFailed);
        return false;
    }
    // By now the centre has the summary, so a failing update is logged and the method still
    // answers true. SumToCnt then stays unset and a later run sends the summary again. The
    // condition SToCnt = 1 keeps a row whose invoices were not marked from being marked for its
    // summary.
    try {
        db::Query(m_db, QStringLiteral("UPDATE Pos_ShiftD SET SumToCnt = 1 WHERE PSH_HID = :S AND "
                                       "Ch_Code = :C AND Chr_Code = :R AND SToCnt = 1"))
            .bind(QStringLiteral("S"), ShiftID)
            .bind(QStringLiteral("C"), ChCode)
            .bind(QStringLiteral("R"), ChrCode)
            .exec();
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("BrSetShiftData"), shiftWhat(e));
    }
    LogGoodMessage(ShiftTexts::SummarySent);
    return true;
}

// Sends every due cash desk and cashier of one shift. `SendShift` turns false only when the shift
// has rows but none is due; the return value is about errors, so that case still answers true.
bool TBranchSyncData::SendCloseOneShiftDataToCenter(int ShiftID, bool& SendShift)
{
    SendShift = true;
    struct Row
    {
        QString cash, cashier;
    };
    // The rows are collected before anything is sent, because sending updates the same Pos_ShiftD
    // columns the query filters on.
    QList<Row> rows;
    try {
        // A shift with no rows at all is told apart from one with nothing left to send: it gets
        // its own message, and `SendShift` stays true.
        if (!db::Query::scalar(m_db,
                               QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftD WHERE PSH_HID = :S"),
                               {{QStringLiteral("S"), db::Value(ShiftID)}})
                 .toInt()) {
            ShowBox(ShiftTexts::NoActivity);
            return true;
        }
        // Closed rows whose sales and returns, or whose summary, the centre has not taken.
        db::Query q(m_db, QStringLiteral("SELECT Ch_Code, Chr_Code FROM Pos_ShiftD WHERE PSH_HID "
                                         "= :S AND CloseTime IS NOT NULL AND (SToCnt = 0 OR "
                                         "SumToCnt = 0) ORDER BY RowId"));
        q.bind(QStringLiteral("S"), ShiftID).exec();
        while (q.next())
            rows << Row{q.at(0).toString(), q.at(1).toString()};
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("SendCloseOneShiftDataToCenter"), shiftWhat(e));
        return false;
    }
    if (rows.isEmpty()) {
        LogGoodMessage(ShiftTexts::NothingClosed);
        ShowBox(ShiftTexts::NothingClosed);
        SendShift = false;
        return true; // nothing is due: the walk over the shifts goes on
    }
    bool answer = false;
    // Stops at the first row that fails. Rows before it are already marked and will not be picked
    // again, so a repeated run goes on from the failed one.
    for (const Row& r : rows) {
        answer = SendClosedShiftDataToCenter(ShiftID, r.cash, r.cashier);
        if (!answer)
            break;
    }
    return answer;
}

// Walks over all shifts with something due, in order of their id. This query does not look at
// CloseTime, but SendCloseOneShiftDataToCenter does, so a shift listed here may turn out to have
// no closed row; it then answers true and the walk goes on.
bool TBranchSyncData::SendCloseAllShiftDataToCenter()
{
    QList<int> shifts;
    try {
        db::Query q(m_db,
                    QStringLiteral("SELECT DISTINCT PSH_HID FROM Pos_ShiftD WHERE (SToCnt = 0 "
                                   "OR SumToCnt = 0) AND (COALESCE(Fo_NuDInSanad, 0) + "
                                   "COALESCE(BFO_NuDInSanad, 0) > 0 OR Tot_FO - P_Bedehkar = "
                                   "0 OR Fo_NuGetVajh IS NOT NULL) ORDER BY PSH_HID"));
        q.exec();
        while (q.next())
            shifts << q.at(0).toInt();
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("SendCloseAllShiftDataToCenter"), shiftWhat(e));
        return false;
    }
    // Nothing to send is a success, with a line in the log.
    if (shifts.isEmpty()) {
        LogGoodMessage(ShiftTexts::NothingToSend);
        return true;
    }
    LogGoodMessage(ShiftTexts::AllStart);
    for (const int s : shifts) {
        LogGoodMessage(ShiftTexts::OneStart + QString::number(s));
        // Filled by the call but not read here; the return value alone decides whether the walk
        // continues.
        bool sendShift = true;
        // One failing shift ends the walk, and the later shifts wait for the next run. Shifts
        // already sent keep their marks.
        if (!SendCloseOneShiftDataToCenter(s, sendShift)) {
            LogBadMessage(QStringLiteral("عملیات ارسال شیفتهای باز با شکست مواجه شد"),
                          QStringLiteral("شماره شیفت حاوی خطا : ") + QString::number(s));
            return false;
        }
    }
    return true;
}

} // namespace tavrik::exchange::branch
