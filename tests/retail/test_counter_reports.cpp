// The counter's reports on both engines: what a station took in against the day's payments and
// refunds, the work reports' footers against their lists, the returns each counted once, the
// stock of a warehouse in boxes, and every shipped template printed to PDF and read back.
#include "retail/report/CounterReportsPrint.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/retail/CounterReportsFixture.h"
#include "tests/support/Amounts.h"

#include "platform/report/Export.h"
#include "platform/report/Render.h"
#include "platform/ui/PagedTableModel.h"

#include <QSet>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::test::CounterReportsTest;

namespace {

using tavrik::test::rials;

// Every row of a list: the count and the exact sum of one money column.
std::pair<qint64, Currency> listTotal(db::Connection& c, const ui::GridSource& s,
                                      const QString& column, const db::SqlFragment& condition = {})
{
    // The list is read through the same paged model that a grid uses, but forEachRow walks the
    // whole result, so the total does not depend on which page is loaded.
    ui::PagedTableModel m(c, s);
    if (!condition.text().isEmpty())
        m.setCondition(condition);
    // The position is looked up by column name, which keeps the helper working when a list's
    // columns change order.
    const int col = s.columnIndex(column);
    qint64 n = 0;
    Currency sum;
    m.forEachRow([&](const QList<QVariant>& row) {
        // Count and sum are taken in one pass. Returning true asks for the next row, so the walk
        // goes on to the end.
        ++n;
        sum += Currency::fromVariant(row[col]);
        return true;
    });
    return {n, sum};
}

// Sums a money column for each value of a key column. Callers compare the whole map, so an
// unexpected extra key fails just as a wrong amount does.
QMap<QString, Currency> groups(db::Connection& c, const ui::GridSource& s, const char* key,
                               const char* amount)
{
    ui::PagedTableModel m(c, s);
    QMap<QString, Currency> out;
    const int k = s.columnIndex(QString::fromLatin1(key));
    const int a = s.columnIndex(QString::fromLatin1(amount));
    m.forEachRow([&](const QList<QVariant>& row) {
        // The first row of a key creates an entry with a zero amount, so no separate check for a
        // new key is needed.
        out[row[k].toString()] += Currency::fromVariant(row[a]);
        return true;
    });
    return out;
}

} // namespace

// The class adds nothing to its base. It gives these tests a suite name of their own, which the
// instantiation at the end refers to.
class CounterReports : public CounterReportsTest
{
};

// The totals are checked against the lists they summarise: 1,000,000 and 200,000 in cash plus
// 180,000 otherwise make 1,380,000 received, and refunds of 120,000 and 80,000 make 200,000.
TEST_P(CounterReports, ReceivedTotalsAreTheDaysPaymentsLessItsRefunds)
{
    seedDay();
    const ReceivedSelection s{QString::fromLatin1(kCashier), QString::fromLatin1(kStation),
                              dayText()};
    const ReceivedTotals t = ComputeReceivedTotals(year(), s, rials(1580000));
    EXPECT_EQ(t.received, rials(1380000));
    EXPECT_EQ(t.refunds, rials(200000));
    // What the station has to hand over is received less refunded: 1,380,000 - 200,000 =
    // 1,180,000.
    EXPECT_EQ(t.getVajh, rials(1180000));
    // The unpaid rest is measured against what was received, before refunds: 1,580,000 - 1,380,000
    // = 200,000. Taking the refunds off first would give 400,000.
    EXPECT_EQ(t.mande, rials(200000));

    const auto cash = groups(year(), ReceivedCashList(s), "PV_DtAcc", "PV_Price");
    EXPECT_EQ(cash, (QMap<QString, Currency>{{QStringLiteral("1101"), rials(1000000)},
                                             {QStringLiteral("1102"), rials(200000)}}));
    EXPECT_EQ(listTotal(year(), ReceivedOtherList(s), QStringLiteral("PV_Price")),
              std::make_pair(qint64(1), rials(180000)));
    const auto refunds = groups(year(), RefundList(s), "PBV_DtAcc", "PBV_Price");
    EXPECT_EQ(refunds, (QMap<QString, Currency>{{QStringLiteral("1101"), rials(120000)},
                                                {QStringLiteral("1102"), rials(80000)}}));
    // The account's name shows without its leading blanks.
    ui::PagedTableModel m(year(), ReceivedCashList(s));
    m.goFirst();
    // The list has one row for each account and not one for each payment. Account 1101 alone
    // stands for two payments, as the detail test below shows.
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.displayText(0, ReceivedCashList(s).columnIndex(QStringLiteral("Name"))),
              QStringLiteral("صندوق فروشگاه"));

    // A day without payments: nothing received, the whole total unpaid.
    const ReceivedSelection empty{s.cashierCode, s.cashCode, DateTimeToSolarText(day.addDays(5))};
    const ReceivedTotals e = ComputeReceivedTotals(year(), empty, rials(1500000));
    EXPECT_EQ(e.getVajh, Currency());
    EXPECT_EQ(e.mande, rials(1500000));
    EXPECT_EQ(listTotal(year(), ReceivedCashList(empty), QStringLiteral("PV_Price")).first, 0);
}

// Kind and account together pick a box: N for payments and B for refunds. The day's totals are
// those the received lists show for the same accounts, so the detail must add up to the figure it
// explains.
TEST_P(CounterReports, PaymentDetailListsTheRowsOfOneBox)
{
    seedDay();
    struct Case
    {
        char kind;
        const char* account;
        QString day;
        qint64 rows, total;
    };
    // Leaving out the day changes the question and does not simply widen it: payments of 1101 fall
    // from 1,000,000 in two rows to 300,000 in one, while refunds rise from 120,000 to 170,000.
    const Case cases[] = {
        {'N', "1101", dayText(), 2, 1000000},
        {'N', "1102", dayText(), 1, 200000},
        {'B', "1101", dayText(), 1, 120000},
        {'B', "1102", dayText(), 1, 80000},
        // Without a day: the payments of unsettled invoices (2 and 5) / refunds not written off.
        {'N', "1101", QString(), 1, 300000},
        {'B', "1101", QString(), 2, 170000},
    };
    for (const Case& c : cases) {
        // The selection is built anew for every case, so no kind, account or day carries over from
        // the one before.
        PaymentDetailSelection s;
        s.kind = c.kind;
        s.cashierCode = QString::fromLatin1(kCashier);
        s.cashCode = QString::fromLatin1(kStation);
        s.account = QString::fromLatin1(c.account);
        s.day = c.day;
        EXPECT_EQ(listTotal(year(), PaymentDetailList(s), QStringLiteral("Price")),
                  std::make_pair(c.rows, rials(c.total)))
            << c.kind << ' ' << c.account << ' ' << c.day.toStdString();
    }
}

// A footer and its list are loaded by separate calls, which could drift apart when a filter is
// changed in one of them. Each case compares both with fixed figures and with each other.
TEST_P(CounterReports, WorkReportFootersEqualTheirLists)
{
    seedDay();
    struct Case
    {
        WorkKind kind;
        const char* cashier;
        const char* station;
        // The last day is an offset from the first. One day more brings in a sale of 999,000,
        // which takes 1,580,000 to 2,579,000, and -1 gives a range that holds no day.
        int lastDay;
        PaidState paid;
        qint64 count, total;
    };
    // The daily figures split cleanly: 1,080,000 settled plus 500,000 unsettled is 1,580,000. The
    // station adds 415,000 by other cashiers, and the cashier's own report adds 250,000 from other
    // stations.
    const Case cases[] = {
        // the sale without its buyer's account row is listed and counted
        {WorkKind::Daily, "07", "C01", 0, PaidState::All, 2, 1580000},
        {WorkKind::Daily, "07", "C01", 0, PaidState::Settled, 1, 1080000},
        {WorkKind::Daily, "07", "C01", 0, PaidState::Unsettled, 1, 500000},
        {WorkKind::Station, "", "C01", 0, PaidState::All, 3, 1995000},
        {WorkKind::Cashier, "07", "", 0, PaidState::All, 3, 1830000},
        {WorkKind::Range, "07", "C01", 1, PaidState::All, 3, 2579000},
        {WorkKind::Range, "07", "C01", 1, PaidState::Unsettled, 2, 1499000},
        // a range ending before it starts
        {WorkKind::Range, "07", "C01", -1, PaidState::All, 0, 0},
    };
    for (const Case& c : cases) {
        WorkSelection s;
        s.kind = c.kind;
        s.cashierCode = QString::fromLatin1(c.cashier);
        s.cashCode = QString::fromLatin1(c.station);
        s.from = day;
        s.to = day.addDays(c.lastDay);
        s.paid = c.paid;
        // The paid state reaches the list as a separate condition, while the footer takes it from
        // the selection. A new paid state has to be handled on both ways.
        const auto [rows, total] =
            listTotal(year(), WorkList(s), QStringLiteral("Tot_Price"), PaidCondition(c.paid));
        const WorkSums sums = LoadWorkSums(year(), s);
        // Several cases share the same kind, so the failure text names the paid state as well.
        const std::string what = std::to_string(int(c.kind)) + "/" + std::to_string(int(c.paid));
        EXPECT_EQ(rows, c.count) << what;
        EXPECT_EQ(total, rials(c.total)) << what;
        EXPECT_EQ(sums.num, rows) << what;
        EXPECT_EQ(sums.totP, total) << what;
    }
    // The footer's parts add up to its total.
    WorkSelection s;
    // No cashier and no last day are set here, as a station's report covers one day of all its
    // cashiers.
    s.kind = WorkKind::Station;
    s.cashCode = QString::fromLatin1(kStation);
    s.from = day;
    const WorkSums w = LoadWorkSums(year(), s);
    EXPECT_EQ(w.sump, rials(1900000));
    EXPECT_EQ(w.sumt, rials(10000));
    EXPECT_EQ(w.sumTax, rials(90000));
    EXPECT_EQ(w.sumAf, rials(20000));
    EXPECT_EQ(w.sumKa, rials(5000));
    // Discount and deductions come off, tax and additions go on: 1,900,000 - 10,000 + 90,000 +
    // 20,000 - 5,000 = 1,995,000, the station total in the table above.
    EXPECT_EQ(w.totP, w.sump - w.sumt + w.sumTax + w.sumAf - w.sumKa);
}

// The return was refunded from two accounts, 120,000 and 80,000. Joining the refunds row by row
// would list it twice and sum it to 400,000.
TEST_P(CounterReports, AReturnRefundedInTwoRowsIsListedAndSummedOnce)
{
    seedDay();
    const QString cashier = QString::fromLatin1(kCashier);
    const auto [rows, total] =
        listTotal(year(), ReturnsList(cashier, day), QStringLiteral("Tot_price"));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(total, rials(200000));
    // The footer is loaded separately from the list, so it needs its own guard against counting
    // the two refund rows.
    const ReturnSums r = LoadReturnSums(year(), cashier, day);
    EXPECT_EQ(r.num, 1);
    EXPECT_EQ(r.sumP, rials(200000));
    EXPECT_EQ(r.totPrice, rials(200000));
    // Its refunds by this cashier are shown as one amount.
    EXPECT_EQ(listTotal(year(), ReturnsList(cashier, day), QStringLiteral("PBV_Price")).second,
              rials(200000));
    // Another cashier paid none of it.
    EXPECT_EQ(LoadReturnSums(year(), QStringLiteral("08"), day).num, 0);
}

// Each goods item stands for one rule: K1 divides into boxes, K2 has no box size, K3 has no stock
// and K4 is not active.
TEST_P(CounterReports, WarehouseStockInBoxesAndOnlyGoodsInStock)
{
    sql("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار اصلی'), ('002', 'دوم')");
    sql("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_NuInBox, Active) VALUES "
        "('K1', 'شیر', 'U1', 12, 1), ('K2', 'نان', 'U2', 0, 1), ('K3', 'پنیر', 'U3', 4, 1), "
        "('K4', 'کهنه', 'U4', 1, 0)");
    // The 99 pieces of K1 in warehouse 002 would show in its figure if the warehouse filter were
    // lost. K4 has stock here, so its absence below comes from being inactive.
    sql("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'K1', 30), "
        "('001', 'K2', 7), ('001', 'K3', 0), ('001', 'K4', 5), ('002', 'K1', 99)");
    // Each row is turned into one text of user code, stock and boxes, read as displayed. Number
    // formats and blanks are therefore part of the comparison.
    const auto shown = [&](bool onlyInStock) {
        const ui::GridSource s = WarehouseStockList(QStringLiteral("001"), onlyInStock);
        ui::PagedTableModel m(year(), s);
        // The list is sorted by user code so that the comparison does not depend on the order in
        // which an engine returns rows.
        m.setSort(s.columnIndex(QStringLiteral("K_UserCode")), Qt::AscendingOrder);
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.displayText(r, s.columnIndex(QStringLiteral("K_UserCode"))) + u'=' +
                       m.displayText(r, s.columnIndex(QStringLiteral("Mojodi"))) + u'/' +
                       m.displayText(r, s.columnIndex(QStringLiteral("NuBox")));
        return out;
    };
    // 30 / 12 shows as 2.5 boxes. A box size of 0 shows an empty cell and avoids a division by
    // zero, while real stock of 0 in boxes of 4 shows 0.
    EXPECT_EQ(shown(false), (QStringList{QStringLiteral("U1=30/2.5"), QStringLiteral("U2=7/"),
                                         QStringLiteral("U3=0/0")}));
    // Only U3 drops out. U2 stays although its box cell is empty, so the filter goes by the stock
    // and not by the boxes.
    EXPECT_EQ(shown(true), (QStringList{QStringLiteral("U1=30/2.5"), QStringLiteral("U2=7/")}));
}

// Each print, on the shipped templates, read back from its PDF.
TEST_P(CounterReports, EachReportPrintsToPdfWithItsFigures)
{
    seedDay();
    // The templates must be in the report folder before the first print; without them a print ends
    // with a message, as the last test shows.
    shipTemplates();
    sql("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار اصلی')");
    sql("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_NuInBox) VALUES ('K1', 'شیر "
        "پاستوریزه', "
        "'U1', 12)");
    sql("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'K1', 30)");
    const QString cashier = QString::fromLatin1(kCashier), station = QString::fromLatin1(kStation);
    const ReceivedSelection rs{cashier, station, dayText()};
    PaymentDetailSelection ds;
    ds.cashierCode = cashier;
    ds.cashCode = station;
    ds.account = QStringLiteral("1101");
    ds.day = dayText();
    // Both codes are filled in for every kind. The station print still reaches 1,995,000, which
    // includes other cashiers' sales, so it is the kind that decides which code filters.
    const auto work = [&](WorkKind k, int last = 0) {
        WorkSelection s;
        s.kind = k;
        s.cashierCode = cashier;
        s.cashCode = station;
        s.from = day;
        s.to = day.addDays(last);
        return s;
    };
    const WorkPrintTexts texts{QStringLiteral("صندوق یک"), QStringLiteral("رضایی"), dayText(),
                               DateTimeToSolarText(day.addDays(1))};
    struct Case
    {
        const char* name;
        // The print is stored and not run while the table is built. It can then start after the
        // recorders are cleared, and the locals it captures by reference must live until the loop
        // is over.
        std::function<bool()> print;
        QStringList expected;
    };
    // The figures mix single rows with totals, so a print that lost either its body or its footer
    // fails. In the work prints, the number after the texts picks the form: 0 plain, 1 with goods,
    // 2 detailed.
    const std::vector<Case> cases = {
        {"received",
         [&] {
             ReceivedPrintTexts t{QStringLiteral("صندوق یک"), QStringLiteral("رضایی"),
                                  ComputeReceivedTotals(year(), rs, rials(1580000)),
                                  rials(1580000)};
             return PrintReceivedPayments(year(), support, rs, t, false);
         },
         {QStringLiteral("1,000,000"), QStringLiteral("180,000"), QStringLiteral("120,000"),
          QStringLiteral("1,180,000"), QStringLiteral("200,000")}},
        {"detail",
         [&] {
             return PrintPaymentDetail(year(), support, ds, QStringLiteral("صندوق"),
                                       QStringLiteral("رضایی"), false);
         },
         {QStringLiteral("700,000"), QStringLiteral("300,000"), QStringLiteral("1,000,000")}},
        {"daily",
         [&] { return PrintWork(support, work(WorkKind::Daily), texts, 0, false, false); },
         {QStringLiteral("1,080,000"), QStringLiteral("500,000"), QStringLiteral("1,580,000")}},
        {"station",
         [&] { return PrintWork(support, work(WorkKind::Station), texts, 0, false, false); },
         {QStringLiteral("415,000"), QStringLiteral("1,995,000")}},
        {"cashier",
         [&] { return PrintWork(support, work(WorkKind::Cashier), texts, 0, false, false); },
         {QStringLiteral("250,000"), QStringLiteral("1,830,000"), QStringLiteral("200,000")}},
        {"range detailed",
         [&] { return PrintWork(support, work(WorkKind::Range, 1), texts, 2, false, false); },
         {QStringLiteral("999,000"), QStringLiteral("2,579,000")}},
        {"range with goods",
         [&] { return PrintWork(support, work(WorkKind::Range, 1), texts, 1, false, false); },
         {QStringLiteral("999,000"), QStringLiteral("2,579,000")}},
        {"stock",
         [&] {
             return PrintWarehouseStock(support, QStringLiteral("001"),
                                        QStringLiteral("انبار اصلی"), false, false, false);
         },
         {QStringLiteral("U1"), QStringLiteral("2.5")}},
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        // Both recorders are emptied first, so that exactly one print and any message quoted on
        // failure belong to this report.
        front.prints.clear();
        answers.clear();
        // A failed print ends the whole test here, since the output read below would otherwise
        // still be that of the report before it.
        ASSERT_TRUE(c.print()) << c.name << ": " << answers.texts().join(u'|').toStdString()
                               << logs.join(u'|').toStdString();
        ASSERT_EQ(front.prints.size(), 1u)
            << c.name << ": " << answers.texts().join(u'|').toStdString()
            << logs.join(u'|').toStdString();
        const QString pdf = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        // The PDF is made from the output the print handed over, and its text is then read back.
        // The check thus covers the export as well as the figures in the prepared pages.
        report::exportPdf(front.lastOutput, pdf);
        const QString text = test::pdfText(pdf);
        for (const QString& e : c.expected)
            EXPECT_TRUE(text.contains(e)) << c.name << " lacks " << e.toStdString() << "\n"
                                          << text.toStdString();
    }
}

// The layout is checked on the prepared items, where boxes have exact positions, and the PDF is
// read only at the end to see that the text arrives whole.
TEST_P(CounterReports, TheCashierPrintKeepsEveryTextInItsRowAndTheReturnsOnTheColumns)
{
    seedDay();
    shipTemplates();
    // A buyer whose name takes several lines in its column.
    sql("INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('2002', 'شرکت بازرگانی "
        "پخش مواد غذایی ستاره درخشان شمال')");
    // The sale belongs to the same cashier and day as the report and is charged to the new
    // account, so the long name is printed in a row of this report.
    addSale({6, "07", "C01", 0, 64000, 0, 0, 0, 0, "2002", true});
    WorkSelection s;
    s.kind = WorkKind::Cashier;
    s.cashierCode = QString::fromLatin1(kCashier);
    s.from = day;
    const WorkPrintTexts texts{QString(), QStringLiteral("رضایی"), dayText(), QString()};
    ASSERT_TRUE(PrintWork(support, s, texts, 0, false, false))
        << answers.texts().join(u'|').toStdString();
    // This refers to the recorder's last output, and the item pointers collected below point into
    // it. Another print in this test would replace what they refer to.
    const report::PreparedReport& out = front.lastOutput;
    ASSERT_FALSE(out.pages.empty());

    // No text reaches out of its box, and no two boxes share ink: nothing is drawn over another
    // row or another column.
    std::vector<const report::PreparedItem*> texts_;
    for (const report::PreparedPage& pg : out.pages)
        for (const report::PreparedItem& it : pg.items)
            if (const report::PreparedText* t = it.text(); t && !t->text.isEmpty()) {
                // A box takes at least one line, however low it is drawn.
                const double oneLine = report::textHeight(QStringLiteral("x"), *t->style, 1000);
                // The text is measured at the width of its own box, so wrapped lines count. The
                // half unit allows for rounding in the measurement.
                EXPECT_LE(report::textHeight(t->text, *t->style, it.rect.width()),
                          std::max(it.rect.height(), oneLine) + 0.5)
                    << it.objectName.toStdString() << ": " << t->text.toStdString();
                texts_.push_back(&it);
            }
    for (size_t i = 0; i < texts_.size(); ++i)
        for (size_t j = i + 1; j < texts_.size(); ++j) {
            // Boxes that merely touch are fine. Only an overlap wider and taller than half a unit
            // counts as one text over another.
            const QRectF both = texts_[i]->rect.intersected(texts_[j]->rect);
            EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                << texts_[i]->objectName.toStdString() << " over "
                << texts_[j]->objectName.toStdString();
        }
    // The long name's row is one row: its other cells are as tall as the name.
    const report::PreparedItem* name = nullptr;
    for (const report::PreparedItem* it : texts_)
        if (it->objectName == u"AccName" && it->text()->text.contains(u"ستاره"))
            name = it;
    // The search by column and by a word of the name must have found the row, because the checks
    // below read its box.
    ASSERT_NE(name, nullptr);
    EXPECT_GT(name->rect.height(), 30);
    for (const report::PreparedItem* it : texts_) {
        // Cells of one row are recognised by having the same top edge. The name's own cell is left
        // out, as the others are compared with it.
        if (it->rect.top() == name->rect.top() && it->objectName != u"AccName") {
            EXPECT_EQ(it->rect.height(), name->rect.height()) << it->objectName.toStdString();
        }
    }

    // The returns come under a header of their own, each cell under its caption and on the
    // edges of the sales columns.
    const report::PreparedItem* head = out.find(QStringLiteral("BFOTitle"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->text()->text, u"برگشت از فروش");
    // The left and right edges of the sales captions are rounded to whole units, so that a border
    // shared by two neighbouring columns is a single entry.
    QSet<int> edges;
    for (const char* c :
         {"CR_Nu", "CNu", "CDate", "CCash", "CAcc", "CPrice", "CTakhfif", "CTax", "CTot"}) {
        const report::PreparedItem* h = out.find(QString::fromLatin1(c));
        ASSERT_NE(h, nullptr) << c;
        edges << qRound(h->rect.left()) << qRound(h->rect.right());
    }
    // Each returns cell is paired with its own caption. A column added to the returns part has to
    // be added here too, or its position goes unchecked.
    const std::vector<std::pair<const char*, const char*>> cells = {
        {"NuBFO", "CBNu"},     {"BFO_ShDate", "CBDate"}, {"BCash", "CBCash"},
        {"BAccName", "CBAcc"}, {"BSumPrice", "CBPrice"}, {"BTakhfif", "CBTakhfif"},
        {"BSumTax", "CBTax"},  {"BTotPrice", "CBTot"}};
    for (const auto& [cell, caption] : cells) {
        const report::PreparedItem* c = out.find(QString::fromLatin1(cell));
        const report::PreparedItem* h = out.find(QString::fromLatin1(caption));
        ASSERT_TRUE(c && h) << cell;
        // Cell and caption must match exactly, while the comparison with the sales columns below
        // works on rounded edges.
        EXPECT_EQ(c->rect.left(), h->rect.left()) << cell;
        EXPECT_EQ(c->rect.width(), h->rect.width()) << cell;
        EXPECT_GT(c->rect.top(), h->rect.top()) << cell;
        EXPECT_TRUE(edges.contains(qRound(c->rect.left())) &&
                    edges.contains(qRound(c->rect.right())))
            << cell;
    }
    EXPECT_EQ(out.find(QStringLiteral("BCash"))->text()->text, u"C01");

    // And the PDF says it: the name whole, the returns' header, the label beside the day.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cashier.pdf"));
    report::exportPdf(out, pdf);
    // Runs of blanks and line breaks become single spaces, so the returns' header can be found as
    // one phrase. The buyer's name wraps in its column and is searched for word by word.
    const QString text = test::pdfText(pdf).simplified();
    for (const char* word : {"ستاره", "درخشان", "شمال", "برگشت از فروش", "64,000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    const report::PreparedItem* label = out.find(QStringLiteral("LblDate"));
    const report::PreparedItem* date = out.find(QStringLiteral("MDate"));
    ASSERT_TRUE(label && date);
    EXPECT_EQ(label->rect.top(), date->rect.top());
    // The label begins where the date's box ends, to the right of it, which is the reading order
    // of a right-to-left line.
    EXPECT_NEAR(label->rect.left(), date->rect.right(), 0.5);
    EXPECT_EQ(date->text()->text, dayText());
}

// No templates are shipped in this test, yet the first two prints complain about the data. The
// check for something to print therefore comes before the template is looked for.
TEST_P(CounterReports, NothingToPrintAndAMissingTemplateAreSaid)
{
    seedDay();
    const ReceivedSelection none{QString::fromLatin1(kCashier), QString::fromLatin1(kStation),
                                 DateTimeToSolarText(day.addDays(9))};
    EXPECT_FALSE(PrintReceivedPayments(year(), support, none, {}, false));
    EXPECT_EQ(answers.texts().last(), CounterReportTexts::NothingToPrint);
    // The kind is left at its default, which is the daily report, as the template name expected
    // below shows.
    WorkSelection s;
    s.cashierCode = QString::fromLatin1(kCashier);
    s.cashCode = QString::fromLatin1(kStation);
    s.from = day;
    // Only the last argument differs from the next call. With true nothing is found to print; with
    // false the day's sales are found and the missing template is what stops the print.
    EXPECT_FALSE(PrintWork(support, s, {}, 0, false, true));
    EXPECT_EQ(answers.texts().last(), CounterReportTexts::NothingToPrint);
    // the report folder holds no template yet
    EXPECT_FALSE(PrintWork(support, s, {}, 0, false, false));
    // Only the end of the message is compared, because the folder in front of the file name
    // changes from run to run.
    EXPECT_TRUE(answers.texts().last().endsWith(QStringLiteral("Rep_PosDailyWork.fr3")));
    // A refused print must stop before it reaches the front end, in all three cases above.
    EXPECT_TRUE(front.prints.empty());
}

// Creates the runs of the parameterised tests above; a new test in this suite is picked up without
// a change here.
TAVRIK_INSTANTIATE_DB_TEST(CounterReports);
