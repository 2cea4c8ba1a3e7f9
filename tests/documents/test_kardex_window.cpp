// The kardex, the stock of one goods item, the retail invoice viewer and the shortage lists of
// warehouse documents offscreen on both engines: a kardex given its goods and warehouse as the
// stock reports give them computes, shows its rows rounded and its totals, and refuses a bad
// date; a warehouse row of the stock opens the kardex three months back ending at the row's
// stock; the viewer's totals; the shortage window on a document's function.
#include "accounting/ui/UReviewActionSanad.h"
#include "app/Access.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_stock.h"
#include "documents/Kardex.h"
#include "documents/ui/RegisterWindows.h"
#include "documents/ui/ULessMojodi.h"
#include "documents/ui/URepkardexKala.h"
#include "documents/ui/UReviewRetail.h"
#include "documents/ui/UrepKala.h"
#include "platform/db/Query.h"
#include "platform/ui/widgets/GridView.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <tuple>

using namespace tavrik;
using namespace tavrik::documents;
using namespace tavrik::documents::ui;
using db::Query;

namespace {

// Drives the real windows by calling their slots and reading their widgets, over a year database
// filled through the posting. Messages the windows raise end up in answers, so a test can check
// both what was said and that nothing was said.
class KardexWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // SetUp runs for each test and engine, but the static initializer runs once per process,
        // so the windows are registered a single time.
        static const bool registered = [] {
            registerWindows();
            return true;
        }();
        (void)registered;
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار مرکزی'), ('950', "
             "'انبار امانی')");
        exec("INSERT INTO KalaId (K_Code, K_Name1, K_NuInBox) VALUES ('K1', 'کالا یک', 4)");
    }
    void TearDown() override
    {
        // A kardex opened from a stock row belongs to no test variable, so leftovers are found by
        // object name. They go before the base tears down, while the database they were opened on
        // is still there. topLevelWidgets() answers a list by value, so deleting inside the loop
        // does not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"FRepKardexKala")
                delete w;
        DbTest::TearDown();
    }
    void exec(const char* sql) { Query(year(), QString::fromUtf8(sql)).exec(); }
    void post(const QDate& day, const char* a, const char* in, const char* out)
    {
        database::StockMovement m;
        m.A_Code = QString::fromLatin1(a);
        m.K_Code = QStringLiteral("K1");
        m.kind = QStringLiteral("AV");
        m.docKind = database::StockDocKind::OpeningStock;
        // parse() answers an optional that is dereferenced unchecked, so the callers must pass
        // well-formed numbers.
        m.in = *Quantity::parse(QString::fromLatin1(in));
        m.out = *Quantity::parse(QString::fromLatin1(out));
        database::PostStockMovements(year(), QDateTime(day, QTime(9, 0)), {m});
    }
    test::ScriptedAnswerer answers;
};

TEST_P(KardexWindow, GivenItsGoodsAndWarehouseItComputesAndRefusesABadDate)
{
    const QDate today = Clock::today();
    // Forty days back lies before the ten-day range asked for below, so this 2 appears as the
    // balance brought forward and not as a row.
    post(today.addDays(-40), "001", "2", "0");
    post(today.addDays(-5), "001", "0.0005", "0"); // a third place kept, shown as it counts
    post(today.addDays(-4), "001", "0", "0.75");
    TFRepKardexKala w(nullptr, year());
    app::KardexArgs args;
    args.warehouseCode = QStringLiteral("001");
    args.warehouseName = QStringLiteral("انبار مرکزی");
    args.goodsCode = QStringLiteral("K1");
    args.fromDate = DateTimeToSolarText(today.addDays(-10));
    args.toDate = DateTimeToSolarText(today);
    w.setArgs(args);
    // The arguments gave the goods code without a name, so the window has looked the name up
    // itself.
    EXPECT_EQ(w.L_NAME_KALA_K->text(), QStringLiteral("کالا یک"));
    w.B_PISH_KClick();
    ASSERT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.E_MandeAzGhabl_K->text(), QStringLiteral("2"));
    const QModelIndex last = w.model()->index(1, ColMandeh);
    // 2 brought forward plus 0.001, which is what 0.0005 counts as, minus 0.75 gives 1.251.
    EXPECT_EQ(w.model()->data(last, Qt::DisplayRole).toString(), QStringLiteral("1.251"));
    EXPECT_EQ(w.EdMandeh->text(), QStringLiteral("1.251"));
    // After computing, the grid stands on the last movement, the one whose balance closes the
    // range.
    EXPECT_EQ(w.cxGrid1->currentIndex().row(), 1);
    QStringList heads;
    for (int c = 0; c < KardexColumnCount; ++c)
        heads << w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(heads.mid(0, 3), (QStringList{QStringLiteral("مانده"), QStringLiteral("خروجي"),
                                            QStringLiteral("ورودي")}));
    EXPECT_EQ(heads.last(), QStringLiteral("قبض"));
    EXPECT_TRUE(answers.texts().isEmpty()) << qPrintable(answers.texts().join(u'|'));

    // A from-date that is no solar date: said, nothing computed.
    w.AzEdit_K->setText(QStringLiteral("1403/13/01"));
    w.B_PISH_KClick();
    EXPECT_EQ(answers.texts().value(0), QStringLiteral("تاريخ شروع را درست وارد کنيد"));
    // The two rows of the earlier computation are still there: a refused date leaves the shown
    // result alone.
    EXPECT_EQ(w.model()->rowCount(), 2);
}

TEST_P(KardexWindow, AStockRowOpensTheKardexThreeMonthsBackEndingAtItsStock)
{
    // UserAccess is global state, so the right is set here explicitly and does not depend on which
    // test ran before.
    app::UserAccess.FR_KardexKala = true;
    const QDate today = Clock::today();
    // Five months back is before the three-month start, so 10 is brought forward; then 10 - 3.5 +
    // 1.25 = 7.75, which at 4 to a box is 1.9375, shown as 1.94.
    post(today.addMonths(-5), "001", "10", "0");
    post(today.addMonths(-2), "001", "0", "3.5");
    post(today.addDays(-1), "001", "1.25", "0");
    post(today.addDays(-1), "950", "7", "0"); // from "900": never listed
    TFRepKala s(nullptr, year());
    // The stock window takes its goods from the label texts, so they must be filled before
    // CreateReport().
    s.Label2->setText(QStringLiteral("K1"));
    s.Label4->setText(QStringLiteral("کالا یک"));
    s.CreateReport();
    ASSERT_EQ(s.cxGrid1->topLevelItemCount(), 1);
    EXPECT_EQ(s.cxGrid1->topLevelItem(0)->text(TFRepKala::ColMojodi), QStringLiteral("7.75"));
    EXPECT_EQ(s.cxGrid1->topLevelItem(0)->text(TFRepKala::ColNuBox), QStringLiteral("1.94"));
    // The double-click slot is called directly, without a mouse event that would select a row, so
    // the current item has to be set first.
    s.cxGrid1->setCurrentItem(s.cxGrid1->topLevelItem(0));
    s.View1DblClick();
    TFRepKardexKala* k = nullptr;
    // The slot hands back no window, so the kardex is searched for among the top-level widgets; if
    // none was opened, the assert prints the messages raised instead.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TFRepKardexKala*>(w))
            k = found;
    ASSERT_NE(k, nullptr) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(k->AzEdit_K->text(), KardexFromDateOfStockRow(today));
    EXPECT_EQ(k->anbarCode(), QStringLiteral("001"));
    EXPECT_EQ(k->E_MandeAzGhabl_K->text(), QStringLiteral("10"));
    ASSERT_EQ(k->model()->rowCount(), 2);
    EXPECT_EQ(k->model()->line(1).Mandeh, *Quantity::parse(QStringLiteral("7.75")));

    // Without the kardex right the row opens nothing.
    delete k;
    app::UserAccess.FR_KardexKala = false;
    s.View1DblClick();
    // Index 0 is the first message of the whole test, so this also shows that the permitted
    // opening raised none.
    EXPECT_EQ(answers.texts().value(0),
              QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد"));
}

TEST_P(KardexWindow, TheRetailViewerShowsTheTotalsAndAnInvoiceWithoutLinesPrintsNothing)
{
    // The total is 50000 - 2000 - 300 + 900 + 1000 - 500 = 49,100: both discounts and Tot_Ka are
    // taken off, tax and Tot_Af are added. The discount label shows 2000 + 300.
    exec("INSERT INTO H_Retail (R_Nu, SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, "
         "Tot_Ka, B_Name) VALUES (31, 50000, 2000, 300, 900, 1000, 500, 'مشتری')");
    TFReviewRetail v(nullptr, year());
    // The number has to be set before OpenInvoice(), which loads the invoice it names.
    v.R_Nu = 31;
    v.OpenInvoice();
    ASSERT_TRUE(v.invoice().has_value());
    const auto text = [&](const char* name) {
        return v.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("EdTotal"), QStringLiteral("49,100 ريال"));
    EXPECT_EQ(text("EdTakhfif"), QStringLiteral("2,300 ريال"));
    EXPECT_EQ(text("B_Name"), QStringLiteral("مشتری"));
    EXPECT_EQ(v.cxGrid1->rowCount(), 0);
    v.Reprint(); // no lines: no question, no print
    EXPECT_TRUE(answers.texts().isEmpty());

    // A named customer's invoice keeps no buyer's name: the party is the person's.
    exec("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('2', 'فروشگاه نمونه')");
    exec("INSERT INTO H_Retail (R_Nu, SumPrice, Guy_Code) VALUES (32, 1000, '2')");
    TFReviewRetail named(nullptr, year());
    named.R_Nu = 32;
    named.OpenInvoice();
    EXPECT_EQ(named.findChild<QLabel*>(QStringLiteral("B_Name"))->text(),
              QStringLiteral("فروشگاه نمونه"));
}

TEST_P(KardexWindow, AVoucherArticleOfACounterInvoiceOpensTheRetailViewer)
{
    // A counter invoice's voucher: its articles carry the link id of the invoice's LinkNumber
    // row; a service invoice's article beside it links elsewhere.
    exec("INSERT INTO H_Retail (R_Nu, SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, "
         "Tot_Ka, B_Name) VALUES (31, 50000, 0, 0, 0, 0, 0, 'مشتری')");
    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('1101', 'صندوق'), ('4101', "
         "'فروش')");
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (7, 12)");
    // Answers the id the database gave the new row, which the voucher articles then carry in
    // Act_Code. The column name is put into the text because a placeholder cannot stand for a
    // column.
    const auto link = [&](const char* column, int n) {
        Query q(year(), QStringLiteral("INSERT INTO LinkNumber (%1) VALUES (:N) RETURNING LinkId")
                            .arg(QLatin1String(column)));
        q.bind(QStringLiteral("N"), n);
        EXPECT_TRUE(q.first());
        return q.at(0).toInt64();
    };
    const qint64 retail = link("NuRetail", 31), service = link("NuFO_S", 5);
    // Two articles of 50,000, one debit and one credit, share the invoice's link; the third has
    // the service link, so loading by the retail link must give 2 and by the service link 1.
    for (const auto& [acc, bedeh, bestan, act] :
         {std::tuple{"1101", 50000, 0, retail}, std::tuple{"4101", 0, 50000, retail},
          std::tuple{"1101", 100, 0, service}})
        Query(year(), QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, Act_Code) "
                                     "VALUES (7, :A, :D, :C, :L)"))
            .bind(QStringLiteral("A"), QString::fromLatin1(acc))
            .bind(QStringLiteral("D"), bedeh)
            .bind(QStringLiteral("C"), bestan)
            .bind(QStringLiteral("L"), act)
            .exec();

    app::ui::TFReviewActionSanad w(nullptr, year());
    ASSERT_EQ(w.load(retail, 11, 31), 2);
    EXPECT_EQ(w.articles()[1].retailNu, 31);
    // Enter on an article opens the viewer modally, owned by the articles window, on R_Nu.
    int opened = 0;
    QWidget* owner = nullptr;
    QString total;
    // The viewer runs modally, so keyClick() below does not return until it closes. The timer is
    // queued beforehand and fires inside the viewer's own event loop, where it notes what it sees
    // and calls reject(); without that the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto* v = qobject_cast<TFReviewRetail*>(QApplication::activeModalWidget())) {
            opened = v->R_Nu;
            owner = v->parentWidget();
            total = v->findChild<QLabel*>(QStringLiteral("EdTotal"))->text();
            v->reject();
        }
    });
    w.Grid->setCurrentCell(1, 2);
    QTest::keyClick(w.Grid, Qt::Key_Return);
    // opened stays 0 if no viewer was the active modal window when the timer fired.
    EXPECT_EQ(opened, 31);
    EXPECT_EQ(owner, &w);
    EXPECT_EQ(total, QStringLiteral("50,000 ريال"));

    // An article of another operation names no counter invoice: nothing opens.
    ASSERT_EQ(w.load(service, 9, 5), 1);
    EXPECT_EQ(w.articles()[0].retailNu, 0);
    w.Grid->setCurrentCell(0, 2);
    // Called directly and not through a key, so the answer false itself tells that there was no
    // document to open.
    EXPECT_FALSE(w.ViewDocument());
}

TEST_P(KardexWindow, TheShortageWindowListsADocumentsFunction)
{
    exec("UPDATE KalaId SET CtrMojodi = 1");
    database::StockMovement m;
    m.A_Code = QStringLiteral("001");
    m.K_Code = QStringLiteral("K1");
    m.kind = QStringLiteral("RS");
    m.in = Quantity::fromWhole(5);
    m.docKind = database::StockDocKind::WarehouseDocument;
    m.docNu = 3;
    database::PostStockMovements(year(), QDateTime(QDate(2024, 4, 1), QTime(9, 0)), {m});
    // The header refers to the movement posted above by kind and number, and the line below hangs
    // on the header's id; the delete function is asked for document 3.
    exec("INSERT INTO H_Ghabz (Id_Ghabz, Type_ghabz, NuGhabz, GH_Kind, GH_Date, Kr_Kind, "
         "Doc_Kind, Doc_Nu) VALUES (1000000000003, 0, 3, 8, '2024-04-01 09:00:00', 'RS', 'GH', 3)");
    exec("INSERT INTO D_Resid (Id_Resid, A_Code, K_Code, K_Qty1) VALUES (1000000000003, '001', "
         "'K1', 5)");
    post(QDate(2024, 4, 2), "001", "0", "4");
    TFLessMojodi f(nullptr, year());
    // The kind, the function name and the document number are the window's input and must be set
    // before FormShow(), which reads the list.
    f.Less_Type = LK_OnDel;
    f.LessFunction = QStringLiteral("LessK_OD_ResidAnbar");
    f.DocNu = 3;
    f.FormShow();
    EXPECT_EQ(f.rowCount(), 1);
    tavrik::ui::GridView* grid = f.gridOf(LK_OnDel);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->gridModel(), nullptr);
    EXPECT_EQ(grid->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("کسري در صورت حذف"));
    // The receipt brought 5 and 4 went out since, leaving 1; deleting the receipt takes 5 out of
    // that 1, so 4 are short.
    EXPECT_EQ(grid->gridModel()->displayText(0, 0), QStringLiteral("4"));
}

} // namespace

// Without this line the TEST_P bodies above would compile but not run.
TAVRIK_INSTANTIATE_DB_TEST(KardexWindow);
