// The close of a cash station's shift for its cashier (Close_Cash) and the settlement of the
// money the cashier hands in (GetPosVajh).
#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QMap>
#include <optional>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::database::VoucherArticle;
using tavrik::db::DbError;
using tavrik::db::ProcContext;
using tavrik::db::Query;

namespace {

struct CountedBox
{
    QString accCode;
    Currency amount;
};

// "acc,0,amount#acc,0,amount": one item per cash box, whole non-negative amounts, each box
// once. Anything else is refused whole.
std::optional<QList<CountedBox>> parseSayByCashier(const QString& text)
{
    QList<CountedBox> boxes;
    if (text.trimmed().isEmpty())
        return std::nullopt;
    for (const QString& item : text.split(u'#')) {
        const QStringList f = item.split(u',');
        if (f.size() != 3 || f[0].trimmed().isEmpty() || f[1].trimmed() != u"0")
            return std::nullopt;
        bool ok = false;
        const qlonglong amount = f[2].trimmed().toLongLong(&ok);
        if (!ok || amount < 0)
            return std::nullopt;
        for (const CountedBox& b : boxes)
            if (b.accCode == f[0].trimmed())
                return std::nullopt;
        boxes.push_back({f[0].trimmed(), Currency::fromRials(amount)});
    }
    return boxes;
}

bool exists(ProcContext& c, const QString& sql, const QString& code)
{
    Query q(c.connection(), sql);
    q.bind(QStringLiteral("C"), code);
    return q.first();
}

} // namespace

// PSh_ID, Chr_Code, Ch_Code, SayByCashier (the counted amounts). Writes the station's closing
// row of the shift (Pos_ShiftD) with the shift's sales, and one money row per cash box
// (Pos_ShiftVajh) with the counted amount and the system's figure: the cash the counter took
// into that box less the refunds it paid out of it. RETURN_VALUE 1; -1 the station's shift is
// already closed for this cashier; -2 no such shift; -3 no such station; -4 no such cashier;
// -123 the amounts are not in the expected form.
REGISTER_PROCEDURE(
    Close_Cash,
    {{"PSh_ID", In, Int},
     {"Chr_Code", In, Text},
     {"Ch_Code", In, Text},
     {"SayByCashier", In, Text}},
    [](ProcContext& c) {
        const int shift = c.in(QStringLiteral("PSh_ID")).toInt();
        const QString chrCode = c.in(QStringLiteral("Chr_Code")).toString();
        const QString chCode = c.in(QStringLiteral("Ch_Code")).toString();
        const auto counted = parseSayByCashier(c.in(QStringLiteral("SayByCashier")).toString());
        if (!counted) {
            c.refuse(-123);
            return;
        }
        {
            Query q(c.connection(),
                    QStringLiteral("SELECT PSh_ID FROM Pos_ShiftH WHERE PSh_ID = :S"));
            if (!q.bind(QStringLiteral("S"), shift).first()) {
                c.refuse(-2);
                return;
            }
        }
        if (!exists(c, QStringLiteral("SELECT Ch_Id FROM Cash WHERE Ch_Code = :C"), chCode)) {
            c.refuse(-3);
            return;
        }
        if (!exists(c, QStringLiteral("SELECT Chr_Id FROM Cashier WHERE Chr_Code = :C"), chrCode)) {
            c.refuse(-4);
            return;
        }
        auto bindKeys = [&](Query& q) -> Query& {
            return q.bind(QStringLiteral("S"), shift)
                .bind(QStringLiteral("Chr"), chrCode)
                .bind(QStringLiteral("Ch"), chCode);
        };
        {
            Query q(c.connection(),
                    QStringLiteral("SELECT RowId FROM Pos_ShiftD WHERE PSH_HID = :S AND "
                                   "Ch_Code = :Ch AND Chr_Code = :Chr"));
            if (bindKeys(q).first()) {
                c.refuse(-1);
                return;
            }
        }

        // What the shift sold, with its tax as the invoices' payable amounts have it, and how
        // much of it the counter was paid for.
        Query sales(c.connection(),
                    QStringLiteral("SELECT COALESCE(SUM(SumPrice - (SumTakhfif + UnTakhfif) + "
                                   "Sum_Tax + Tot_Af - Tot_Ka), 0) AS Tot FROM H_Retail WHERE "
                                   "PSh_ID = :S AND Cashier_Code = :Chr AND Cash_Code = :Ch"));
        bindKeys(sales).first();
        const Currency totFo = sales[u"Tot"].toCurrency();
        sales.close();
        const QString invoices = QStringLiteral(
            "v.R_Id IN (SELECT R_Id FROM H_Retail WHERE PSh_ID = :S AND Cashier_Code = :Chr AND "
            "Cash_Code = :Ch)");
        Query paid(c.connection(),
                   QStringLiteral("SELECT COALESCE(SUM(v.PV_Price), 0) AS Paid FROM "
                                  "Pos_Vajh v WHERE ") +
                       invoices);
        bindKeys(paid).first();
        const Currency unpaid = totFo - paid[u"Paid"].toCurrency();
        paid.close();

        // The system's figure of each cash box: cash taken in, less refunds paid out.
        QMap<QString, Currency> system;
        Query cash(c.connection(),
                   QStringLiteral("SELECT v.PV_DtAcc AS Acc, SUM(v.PV_Price) AS Amount "
                                  "FROM Pos_Vajh v WHERE v.PV_kind = 0 AND ") +
                       invoices + QStringLiteral(" GROUP BY v.PV_DtAcc"));
        bindKeys(cash).exec();
        while (cash.next())
            system[cash[u"Acc"].toString()] += cash[u"Amount"].toCurrency();
        cash.close();
        Query refunds(
            c.connection(),
            QStringLiteral("SELECT PBV_DtAcc AS Acc, SUM(PBV_Price) AS Amount FROM Pos_BVajh "
                           "WHERE PSh_ID = :S AND PBV_Cashier_Code = :Chr AND PBV_Cash_Code = "
                           ":Ch AND iS_Waste = 0 GROUP BY PBV_DtAcc"));
        bindKeys(refunds).exec();
        while (refunds.next())
            system[refunds[u"Acc"].toString()] -= refunds[u"Amount"].toCurrency();
        refunds.close();

        // Every cash box the cashier counted, and any other box the system has money in; money
        // taken into accounts that are not cash boxes (card terminals) is not in the drawer.
        QList<CountedBox> rows = *counted;
        QStringList boxAccounts;
        {
            Query q(c.connection(),
                    QStringLiteral("SELECT D_Sandogh AS Acc FROM Options_Store WHERE "
                                   "D_Sandogh IS NOT NULL UNION SELECT Cs_AccCode FROM "
                                   "CashSandogh"));
            q.exec();
            while (q.next())
                boxAccounts << q[u"Acc"].toString().trimmed();
        }
        for (auto it = system.cbegin(); it != system.cend(); ++it) {
            const bool listed = std::any_of(rows.cbegin(), rows.cend(), [&](const CountedBox& b) {
                return b.accCode == it.key();
            });
            if (!listed && !it.value().isZero() && boxAccounts.contains(it.key()))
                rows.push_back({it.key(), Currency()});
        }

        const QDateTime now = Clock::now();
        try {
            Query(c.connection(),
                  QStringLiteral(
                      "INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code, CloseDate, "
                      "CloseTime, Tot_FO, P_Bedehkar) VALUES (:S, :Ch, :Chr, :T, :T, :Tot, "
                      ":Unpaid)"))
                .bind(QStringLiteral("S"), shift)
                .bind(QStringLiteral("Ch"), chCode)
                .bind(QStringLiteral("Chr"), chrCode)
                .bind(QStringLiteral("T"), now)
                .bind(QStringLiteral("Tot"), totFo)
                .bind(QStringLiteral("Unpaid"), unpaid)
                .exec();
        } catch (const DbError& e) {
            // Another station closed the same shift a moment ago.
            if (e.kind() != DbError::Kind::UniqueViolation)
                throw;
            c.refuse(-1);
            return;
        }
        Query ins(
            c.connection(),
            QStringLiteral("INSERT INTO Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code, Cs_AccCode, "
                           "SayByChrAmount, ChrRealVajh, SysFinalValue, Acc_Code, Price) VALUES "
                           "(:S, :Ch, :Chr, :Acc, :Say, :Say, :Sys, :Acc, :Say)"));
        for (const CountedBox& b : rows) {
            bindKeys(ins)
                .bind(QStringLiteral("Acc"), b.accCode)
                .bind(QStringLiteral("Say"), b.amount)
                .bind(QStringLiteral("Sys"), system.value(b.accCode))
                .exec();
        }
        c.setReturn(1);
    });

// PSh_ID, Chr_Code, Ch_Code; output Sg_Nu_Sanad. Settles the money of a closed station shift
// with its cashier in one voucher: each cash box is debited with what was counted into it,
// the cashier's account is credited with the system's figure, and the difference goes to the
// cashier's account of shortages and overages; the shift's counter invoices of the station and
// cashier are marked settled (IS_Paid). RETURN_VALUE the voucher number; -10 the shift
// is not closed here, there is nothing to settle or a cash box has no account; -11 the
// cashier's account is missing; -12 the account of shortages and overages is missing; -13 the
// shift was settled already.
REGISTER_PROCEDURE(
    GetPosVajh,
    {{"PSh_ID", In, Int}, {"Chr_Code", In, Text}, {"Ch_Code", In, Text}, {"Sg_Nu_Sanad", Out, Int}},
    [](ProcContext& c) {
        const int shift = c.in(QStringLiteral("PSh_ID")).toInt();
        const QString chrCode = c.in(QStringLiteral("Chr_Code")).toString();
        const QString chCode = c.in(QStringLiteral("Ch_Code")).toString();
        Query closed(
            c.connection(),
            QStringLiteral("SELECT d.RowId, d.Fo_NuGetVajh, h.ShiftDate FROM Pos_ShiftD d JOIN "
                           "Pos_ShiftH h ON h.PSh_ID = d.PSH_HID WHERE d.PSH_HID = :S AND "
                           "d.Ch_Code = :Ch AND d.Chr_Code = :Chr"));
        closed.bind(QStringLiteral("S"), shift)
            .bind(QStringLiteral("Ch"), chCode)
            .bind(QStringLiteral("Chr"), chrCode);
        if (!closed.first()) {
            c.refuse(-10);
            return;
        }
        if (!closed[u"Fo_NuGetVajh"].isNull()) {
            c.refuse(-13);
            return;
        }
        const qint64 closingRow = closed[u"RowId"].toInt64();
        const QDateTime shiftDate = closed[u"ShiftDate"].toDateTime();
        closed.close();

        auto postable = [&](const QString& acc) {
            if (acc.trimmed().isEmpty())
                return false;
            Query q(c.connection(),
                    QStringLiteral("SELECT Acc_Code FROM Accounting_Code WHERE Acc_Code "
                                   "= :A AND Has_Child = 0"));
            return q.bind(QStringLiteral("A"), acc.trimmed()).first();
        };
        Query cashier(c.connection(),
                      QStringLiteral("SELECT Chr_AccCode, Chr_KasrEzafeAcc FROM Cashier "
                                     "WHERE Chr_Code = :C"));
        if (!cashier.bind(QStringLiteral("C"), chrCode).first()) {
            c.refuse(-11);
            return;
        }
        const QString cashierAcc = cashier[u"Chr_AccCode"].toString().trimmed();
        const QString diffAcc = cashier[u"Chr_KasrEzafeAcc"].toString().trimmed();
        cashier.close();
        if (!postable(cashierAcc)) {
            c.refuse(-11);
            return;
        }
        if (!postable(diffAcc)) {
            c.refuse(-12);
            return;
        }

        const QString what = QStringLiteral("تسویه وجه صندوقدار %1 ایستگاه %2 شیفت %3")
                                 .arg(chrCode, chCode)
                                 .arg(shift);
        QList<VoucherArticle> articles;
        Currency real, system;
        Query rows(c.connection(),
                   QStringLiteral("SELECT Cs_AccCode, ChrRealVajh, SysFinalValue FROM "
                                  "Pos_ShiftVajh WHERE PSh_HID = :S AND Ch_Code = :Ch "
                                  "AND Chr_Code = :Chr ORDER BY RowId"));
        rows.bind(QStringLiteral("S"), shift)
            .bind(QStringLiteral("Ch"), chCode)
            .bind(QStringLiteral("Chr"), chrCode)
            .exec();
        QList<std::pair<QString, Currency>> boxes;
        while (rows.next()) {
            boxes.push_back(
                {rows[u"Cs_AccCode"].toString().trimmed(), rows[u"ChrRealVajh"].toCurrency()});
            real += rows[u"ChrRealVajh"].toCurrency();
            system += rows[u"SysFinalValue"].toCurrency();
        }
        rows.close();
        for (const auto& [acc, amount] : boxes) {
            if (amount.isZero())
                continue;
            if (!postable(acc)) {
                c.refuse(-10);
                return;
            }
            articles.push_back(
                {acc, amount < Currency(), amount < Currency() ? -amount : amount, what});
        }
        if (!system.isZero())
            articles.push_back(
                {cashierAcc, system > Currency(), system > Currency() ? system : -system, what});
        const Currency diff = real - system;
        if (!diff.isZero())
            articles.push_back({diffAcc, diff > Currency(), diff > Currency() ? diff : -diff,
                                QStringLiteral("کسری و اضافه ") + what});
        if (articles.isEmpty()) {
            c.refuse(-10);
            return;
        }

        Query link(c.connection(),
                   QStringLiteral("INSERT INTO LinkNumber (NuShift) VALUES (:S) RETURNING LinkId"));
        link.bind(QStringLiteral("S"), shift).exec();
        link.next();
        const qint64 linkId = link.at(0).toInt64();
        link.close();
        const auto v = tavrik::database::PostAutomaticVoucher(
            c.connection(), shiftDate.isValid() ? shiftDate : Clock::now(), what, articles, linkId);
        Query(c.connection(),
              QStringLiteral("UPDATE Pos_ShiftD SET Fo_NuGetVajh = :M WHERE RowId = :R"))
            .bind(QStringLiteral("M"), v.mNum)
            .bind(QStringLiteral("R"), closingRow)
            .exec();
        // The shift's counter invoices are settled with their cashier: they can no longer be
        // corrected or deleted.
        Query(c.connection(), QStringLiteral("UPDATE H_Retail SET IS_Paid = 1 WHERE PSh_ID = :S "
                                             "AND Cash_Code = :Ch AND Cashier_Code = :Chr"))
            .bind(QStringLiteral("S"), shift)
            .bind(QStringLiteral("Ch"), chCode)
            .bind(QStringLiteral("Chr"), chrCode)
            .exec();
        c.out(QStringLiteral("Sg_Nu_Sanad"), v.mNum);
        c.setReturn(v.mNum);
    });
