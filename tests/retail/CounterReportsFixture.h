/*
 * Fills the company-year database with counter documents whose totals can be worked out by hand,
 * for report tests to check against. SetUp writes just the rows the documents refer to: accounts,
 * stations and cashiers. A test then calls seedDay, which builds the sales, payments, returns and
 * refunds through the add methods. Their dates count from the one fixed day, and the key that
 * addReturn answers is what ties refund rows to their return. Templates are copied separately, by
 * tests that print.
 */
#pragma once

// A day of the counter for the reports: sales of two cashiers at two stations on the day and
// the next, paid in cash into two boxes and by cheque, one sale without its buyer's account
// row, and a return refunded from two boxes in two payment rows. Issued documents are written
// directly, as the issue writes them.

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "tests/app/report/ReportSupportFixture.h"

#include <QDate>
#include <QFile>

namespace tavrik::test {

class CounterReportsTest : public ReportSupportTest
{
protected:
    // These match the '07' and 'C01' rows SetUp inserts and the invoices seedDay's totals are
    // worked out for. The SQL in addRefund spells out 'C01' itself, so a change here must be made
    // there too.
    static constexpr const char* kCashier = "07";
    static constexpr const char* kStation = "C01";
    const QDate day{2025, 3, 1};
    QString dayText() const { return DateTimeToSolarText(day); }

    void SetUp() override
    {
        ReportSupportTest::SetUp();
        // Account 9999 is left out on purpose of these rows: sale 2 of seedDay is booked to it and
        // so has a buyer code that no account row answers to.
        sql("INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('1101', '  صندوق فروشگاه'), "
            "('1102', 'صندوق دوم'), ('2001', 'مشتری نقدی')");
        sql("INSERT INTO Cash (Ch_Code, Ch_Name) VALUES ('C01', 'صندوق یک'), ('C02', 'صندوق دو')");
        sql("INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_Famil) VALUES ('07', 'علی', 'رضایی'), "
            "('08', 'مریم', 'کریمی')");
    }

    // The text is read as UTF-8 because the statements carry Persian names.
    void sql(const char* text) { db::Query(year(), QString::fromUtf8(text)).exec(); }

    // Amounts are whole rials and dayOffset counts days from `day`. What the buyer owes is price -
    // discount + tax + additions - deductions: sale 4 gives 400,000 + 20,000 - 5,000 = 415,000.
    // seedDay fills the fields by position, so their order matters.
    struct Sale
    {
        int number;
        const char* cashier;
        const char* station;
        int dayOffset;
        qint64 price, discount, tax, additions, deductions;
        const char* buyer;
        bool paid;
    };
    // The one number goes into R_Nu, R_Id and R_NuOnDAte alike, which is why addPayment can name a
    // sale by the same number. Only the parts of the total are stored, not the total itself.
    void addSale(const Sale& s)
    {
        const QDate d = day.addDays(s.dayOffset);
        db::Query(year(),
                  QStringLiteral(
                      "INSERT INTO H_Retail (R_Nu, R_Id, R_NuOnDAte, PSh_ID, Cashier_Code, "
                      "Cash_Code, R_Date, R_FDate, SumPrice, SumTakhfif, Sum_Tax, Tot_Af, Tot_Ka, "
                      "Debit_AccCode, IS_Paid) VALUES (:N, :N, :N, 1, :Chr, :Ch, :D, :FD, :P, "
                      ":T, :X, :Af, :Ka, :Acc, :Paid)"))
            .bind(QStringLiteral("N"), s.number)
            .bind(QStringLiteral("Chr"), QString::fromLatin1(s.cashier))
            .bind(QStringLiteral("Ch"), QString::fromLatin1(s.station))
            .bind(QStringLiteral("D"), QDateTime(d, QTime(10, 30)))
            .bind(QStringLiteral("FD"), DateTimeToSolarText(d))
            .bind(QStringLiteral("P"), Currency::fromRials(s.price))
            .bind(QStringLiteral("T"), Currency::fromRials(s.discount))
            .bind(QStringLiteral("X"), Currency::fromRials(s.tax))
            .bind(QStringLiteral("Af"), Currency::fromRials(s.additions))
            .bind(QStringLiteral("Ka"), Currency::fromRials(s.deductions))
            .bind(QStringLiteral("Acc"), QString::fromLatin1(s.buyer))
            .bind(QStringLiteral("Paid"), s.paid ? 1 : 0)
            .exec();
    }
    // `sale` is the R_Id of an addSale row. The payment is dated on `day` whatever the sale's own
    // offset. seedDay uses kind 0 for cash and 1 for a cheque.
    void addPayment(int sale, int kind, qint64 amount, const char* account, const char* desc = "")
    {
        db::Query(year(), QStringLiteral("INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc, "
                                         "PV_Desc, PV_ShDate) VALUES (:R, :K, :P, :A, :Ds, :D)"))
            .bind(QStringLiteral("R"), sale)
            .bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("P"), Currency::fromRials(amount))
            .bind(QStringLiteral("A"), QString::fromLatin1(account))
            .bind(QStringLiteral("Ds"), QString::fromUtf8(desc))
            .bind(QStringLiteral("D"), dayText())
            .exec();
    }
    // Answers the key the database gave the new return, which addRefund needs, or 0 when no row
    // came back. The buyer is always account 2001.
    qint64 addReturn(int number, int dayOffset, qint64 price, qint64 tax)
    {
        const QDate d = day.addDays(dayOffset);
        db::Query q(year(),
                    QStringLiteral("INSERT INTO H_BFO (NuBFO, BFO_Date, BFO_ShDate, SumPrice, "
                                   "Sum_Tax, Credit_AccCode) VALUES (:N, :D, :FD, :P, :X, '2001') "
                                   "RETURNING Id_BFO"));
        q.bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("D"), QDateTime(d, QTime(12, 0)))
            .bind(QStringLiteral("FD"), DateTimeToSolarText(d))
            .bind(QStringLiteral("P"), Currency::fromRials(price))
            .bind(QStringLiteral("X"), Currency::fromRials(tax));
        return q.first() ? q.at(0).toInt64() : 0;
    }
    // Writes one payment row, so a return refunded from two boxes takes two calls with the same
    // `bfo`.
    void addRefund(qint64 bfo, int dayOffset, qint64 amount, const char* account,
                   const char* cashier = kCashier)
    {
        db::Query(year(),
                  QStringLiteral("INSERT INTO Pos_BVajh (PSh_ID, HBFO_Id, PBV_Cash_Code, "
                                 "PBV_Cashier_Code, PBV_Price, PBV_DtAcc, PBV_ShDate, PBV_Desc) "
                                 "VALUES (1, :B, 'C01', :Chr, :P, :A, :D, 'برگشت')"))
            .bind(QStringLiteral("B"), qlonglong(bfo))
            .bind(QStringLiteral("Chr"), QString::fromLatin1(cashier))
            .bind(QStringLiteral("P"), Currency::fromRials(amount))
            .bind(QStringLiteral("A"), QString::fromLatin1(account))
            .bind(QStringLiteral("D"), DateTimeToSolarText(day.addDays(dayOffset)))
            .exec();
    }

    // The day: invoices of 07 at C01 total 1,580,000, of which 1,380,000 was paid and 200,000
    // refunded for one return paid in two rows.
    void seedDay()
    {
        // Sales 1 and 2 are the pair for cashier 07 at C01. Each of the other three differs from
        // them in one filter, by station, cashier or date, so a report that ignores that filter
        // shows a wrong total.
        addSale({1, "07", "C01", 0, 1000000, 10000, 90000, 0, 0, "2001", true}); // 1,080,000
        addSale({2, "07", "C01", 0, 500000, 0, 0, 0, 0, "9999", false});         // no account
        addSale({3, "07", "C02", 0, 250000, 0, 0, 0, 0, "2001", true});          // other station
        addSale({4, "08", "C01", 0, 400000, 0, 0, 20000, 5000, "2001", true});   // 415,000
        addSale({5, "07", "C01", 1, 999000, 0, 0, 0, 0, "2001", false});         // next day
        // Sale 1 is paid in full, 700,000 + 200,000 + 180,000 = 1,080,000, while sale 2 gets
        // 300,000 of its 500,000 and leaves 200,000 open.
        addPayment(1, 0, 700000, "1101", "نقد");
        addPayment(1, 0, 200000, "1102", "نقد");
        addPayment(1, 1, 180000, "1101", "چک");
        addPayment(2, 0, 300000, "1101", "نقد");
        addPayment(3, 0, 250000, "1101");
        addPayment(4, 0, 415000, "1101");
        const qint64 r1 = addReturn(1, 0, 200000, 0);
        addRefund(r1, 0, 120000, "1101");
        addRefund(r1, 0, 80000, "1102");
        // This return and its refund fall on the next day and must stay out of the day's 200,000.
        const qint64 r2 = addReturn(2, 1, 50000, 0);
        addRefund(r2, 1, 50000, "1101");
    }

    // The shipped templates in the report folder; prints go to the fake front end.
    void shipTemplates()
    {
        for (const char* name : {"list_DVajh_pos", "Detail_DVajh_pos", "Rep_PosDailyWork",
                                 "Rep_cashierWork", "Rep_PosDetailWork", "Rep_FoPos_Kala",
                                 "RepAllKala_Anbar_Kol", "RepAllKala_Anbar_Moj"}) {
            const QString file = QString::fromLatin1(name) + QStringLiteral(".fr3");
            QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/reports/") +
                            file,
                        QDir(reports.path()).filePath(file));
        }
        support.settings.P_PrinterOutPut = 0;
    }
};

} // namespace tavrik::test
