// The registration of a production or a conversion from two working documents: the materials
// issued from their warehouses (header H) and the products received (header R). The materials
// leave the stock and the products enter it, the production is stored in ManFKala with its
// accounting voucher, all in one transaction. A production ("TO") takes its product in at the
// materials' cost; a conversion into sector goods ("Tb") takes each product in at its own
// line's price, and the value taken in must be the value issued to the rial (else -10, nothing
// stored).
//
// The voucher carries the value through the goods in conversion: the materials' value is
// debited to that heading and credited to the heading of materials sent to conversion, and the
// products' value is debited to the heading of products received and credited back to the goods
// in conversion. A conversion without one of the three headings is refused (-7, -8, -9); a
// production answers -22, the answer its callers know for a missing production heading.
#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_stock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::Currency;
using tavrik::Quantity;
using tavrik::database::StockMovement;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

QList<StockMovement> documentLines(tavrik::db::Connection& c, qint64 header, const char* kind,
                                   bool in)
{
    QList<StockMovement> lines;
    Query q(c, QStringLiteral("SELECT A_Code, K_Code, K_Qty1, Price FROM TmpDFactor WHERE Id = "
                              ":H ORDER BY RowID"));
    q.bind(QStringLiteral("H"), qlonglong(header)).exec();
    while (q.next()) {
        StockMovement m;
        m.A_Code = q[u"A_Code"].toString().trimmed();
        m.K_Code = q[u"K_Code"].toString().trimmed();
        m.kind = QString::fromLatin1(kind);
        (in ? m.in : m.out) = q[u"K_Qty1"].toQuantity();
        m.price = q[u"Price"].toCurrency();
        lines << m;
    }
    return lines;
}

bool headerExists(tavrik::db::Connection& c, qint64 id)
{
    return Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = :H"),
                         {{QStringLiteral("H"), Value(qlonglong(id))}})
               .toInt() > 0;
}

struct ConversionHeadings
{
    QString inConversion, sent, received;
};

// The headings of AutoCode that name an account of the chart; an empty one is missing.
ConversionHeadings conversionHeadings(tavrik::db::Connection& c)
{
    ConversionHeadings h;
    Query q(c, QStringLiteral("SELECT Acc_Tabdil_Mojodi, Acc_Tabdil_Ersal, Acc_Tabdil_Daryaft "
                              "FROM AutoCode ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return h;
    Query known(c, QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = :A"));
    const auto account = [&](int column) {
        const QString code = q.at(column).toString().trimmed();
        if (code.isEmpty())
            return QString();
        known.bind(QStringLiteral("A"), code);
        known.first();
        const bool exists = known.at(0).toInt() > 0;
        known.close();
        return exists ? code : QString();
    };
    h.inConversion = account(0);
    h.sent = account(1);
    h.received = account(2);
    return h;
}

// The voucher's articles: the materials' value into the goods in conversion and out of it into
// the products' receipt. Empty when a value is below zero (such a voucher cannot be written).
QList<tavrik::database::VoucherArticle> conversionArticles(const ConversionHeadings& h,
                                                           Currency issued, Currency received,
                                                           const QString& note)
{
    if (issued < Currency() || received < Currency())
        return {};
    return {{h.inConversion, false, issued, note},
            {h.sent, true, issued, note},
            {h.received, false, received, note},
            {h.inConversion, true, received, note}};
}

bool balances(const QList<tavrik::database::VoucherArticle>& articles)
{
    Currency debit, credit;
    for (const auto& a : articles)
        (a.credit ? credit : debit) += a.amount;
    return !articles.isEmpty() && debit == credit;
}

} // namespace

REGISTER_PROCEDURE(
    Sabte_TabdilKala,
    {{"Sg_NuManf_H", InOut, Int},
     {"Sg_NuManf_R", InOut, Int},
     {"Sg_NuSanad", InOut, Int},
     {"TmpId_Manf_H", In, Int64},
     {"TmpId_Manf_R", In, Int64},
     {"Sg_Nu_ManF", In, Int},
     {"Manf_Kind", In, Text},
     {"Manf_Date", In, DateTime},
     {"Manf_ShDate", In, Text},
     {"ManF_Desc", In, Text},
     {"Order_Num", In, Int},
     {"Order_Client", In, Text},
     {"ManF_ID", In, Int},
     {"Order_FDate", In, Text},
     {"Order_Note", In, Text}},
    [](ProcContext& c) {
        auto& db = c.connection();
        c.out(QStringLiteral("Sg_NuManf_H"), Value(0));
        c.out(QStringLiteral("Sg_NuManf_R"), Value(0));
        c.out(QStringLiteral("Sg_NuSanad"), Value(0));
        // The numbering lock first, as the counter's issue takes it; the number is the caller's.
        Query(db, QStringLiteral("UPDATE Retail_NumLock SET LastNum = LastNum WHERE Id = 2"))
            .exec();
        const qint64 H = c.in(QStringLiteral("TmpId_Manf_H")).toInt64();
        const qint64 R = c.in(QStringLiteral("TmpId_Manf_R")).toInt64();
        if (!headerExists(db, H) || !headerExists(db, R)) {
            c.refuse(-1);
            return;
        }
        const QList<StockMovement> materials = documentLines(db, H, "HV", false);
        QList<StockMovement> products = documentLines(db, R, "RS", true);
        if (materials.isEmpty() || products.isEmpty()) {
            c.refuse(-2);
            return;
        }
        Query stock(db, QStringLiteral("SELECT COALESCE(MAX(Mojodi), 0) FROM Inventory WHERE "
                                       "A_Code = :A AND K_Code = :K"));
        for (const StockMovement& m : tavrik::database::MergeMovements(materials)) {
            stock.bind(QStringLiteral("A"), m.A_Code).bind(QStringLiteral("K"), m.K_Code);
            stock.first();
            const Quantity have = stock.at(0).toQuantity();
            stock.close();
            if (have < m.out) {
                c.refuse(-3);
                return;
            }
        }
        const int number = c.in(QStringLiteral("Sg_Nu_ManF")).toInt();
        if (number <= 0 ||
            Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ManFKala WHERE Nu_ManF = :N"),
                          {{QStringLiteral("N"), Value(number)}})
                    .toInt() > 0) {
            c.refuse(-6);
            return;
        }
        const bool conversion = c.in(QStringLiteral("Manf_Kind"))
                                    .toString()
                                    .trimmed()
                                    .compare(u"Tb", Qt::CaseInsensitive) == 0;
        const ConversionHeadings headings = conversionHeadings(db);
        if (headings.inConversion.isEmpty() || headings.sent.isEmpty() ||
            headings.received.isEmpty()) {
            c.refuse(!conversion                       ? -22
                     : headings.inConversion.isEmpty() ? -7
                     : headings.sent.isEmpty()         ? -8
                                                       : -9);
            return;
        }
        Currency cost;
        for (const StockMovement& m : materials)
            cost += m.price.times(m.out, tavrik::Rounding::HalfAwayFromZero);
        Quantity made;
        for (const StockMovement& m : products)
            made += m.in;
        if (made <= Quantity()) {
            c.refuse(-2);
            return;
        }
        if (conversion) {
            Currency value;
            for (const StockMovement& m : products)
                value += m.price.times(m.in, tavrik::Rounding::HalfAwayFromZero);
            if (value != cost) {
                c.refuse(-10);
                return;
            }
        } else {
            // The product enters at the materials' cost.
            const Currency unit = Currency::fromScaled(tavrik::divideRounded(
                cost.scaled() * 1000, made.scaled(), tavrik::Rounding::HalfToEven));
            for (StockMovement& m : products)
                m.price = unit;
        }
        Currency received;
        for (const StockMovement& m : products)
            received += m.price.times(m.in, tavrik::Rounding::HalfAwayFromZero);
        const QString note = (conversion ? QStringLiteral("تبديل کالا شماره ")
                                         : QStringLiteral("توليد کالا شماره ")) +
                             QString::number(number);
        const QList<tavrik::database::VoucherArticle> articles =
            conversionArticles(headings, cost, received, note);
        // A value of nothing posts no voucher (materials of no cost yet); one that cannot
        // balance is refused before anything is written.
        const bool withVoucher = !cost.isZero() || !received.isZero();
        if (withVoucher && !balances(articles)) {
            c.refuse(-10);
            return;
        }
        QList<StockMovement> all = materials + products;
        for (StockMovement& m : all) {
            m.docKind = tavrik::database::StockDocKind::Production;
            m.docNu = number;
        }
        // The date passed, else the solar date text typed (at the current time of day), else now.
        QDateTime date = tavrik::Clock::now();
        if (!c.in(QStringLiteral("Manf_Date")).isNull()) {
            date = c.in(QStringLiteral("Manf_Date")).toDateTime();
        } else if (!c.in(QStringLiteral("Manf_ShDate")).isNull()) {
            const QDate d = tavrik::SolarTextToDateTime(
                c.in(QStringLiteral("Manf_ShDate")).toString().trimmed());
            if (!d.isValid()) {
                c.refuse(-10);
                return;
            }
            date = QDateTime(d, date.time());
        }
        tavrik::database::PostStockMovements(db, date, all);
        tavrik::database::PostedVoucher voucher;
        if (withVoucher) {
            Query link(db, QStringLiteral("INSERT INTO LinkNumber (NuManF) VALUES (:N) RETURNING "
                                          "LinkId"));
            link.bind(QStringLiteral("N"), number);
            link.first();
            voucher = tavrik::database::PostAutomaticVoucher(db, date, note, articles,
                                                             link.at(0).toInt64());
        }
        auto text = [&](const char* name) {
            return tavrik::db::textOrNull(c.in(QString::fromLatin1(name)).toString().trimmed());
        };
        Query(db, QStringLiteral("INSERT INTO ManFKala (Nu_ManF, Manf_Kind, Manf_Date, ManF_Desc, "
                                 "ManF_ID, Order_Num, Order_Client, Order_FDate, Order_Note, "
                                 "NuManf_H, NuManf_R, Sanad_Num) VALUES (:N, :K, :D, :Desc, :F, "
                                 ":O, :C, :FD, :Note, :N, :N, :S)"))
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("S"), voucher.aNum)
            .bind(QStringLiteral("K"), text("Manf_Kind"))
            .bind(QStringLiteral("D"), date)
            .bind(QStringLiteral("Desc"), text("ManF_Desc"))
            .bind(QStringLiteral("F"), c.in(QStringLiteral("ManF_ID")).toInt())
            .bind(QStringLiteral("O"), c.in(QStringLiteral("Order_Num")).toInt())
            .bind(QStringLiteral("C"), text("Order_Client"))
            .bind(QStringLiteral("FD"), text("Order_FDate"))
            .bind(QStringLiteral("Note"), text("Order_Note"))
            .exec();
        c.out(QStringLiteral("Sg_NuManf_H"), Value(number));
        c.out(QStringLiteral("Sg_NuManf_R"), Value(number));
        c.out(QStringLiteral("Sg_NuSanad"), Value(voucher.mNum));
        c.setReturn(number);
    });
