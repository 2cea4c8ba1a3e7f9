// The sales-return window offscreen on both engines: a return of part of the last sale copied
// into the window and issued with its print, the checks that stop an issue, the close question,
// the station whose default person closes the window after the issue, and a taken number.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "platform/report/Export.h"
#include "platform/station/ErrorLog.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/PosBfoLines.h"
#include "retail/ui/UFPosBfo.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/retail/test_issue_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;
using db::Query;
using db::Value;

namespace {

class ReturnWindow : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0), "
                 "('11030009', 'مشتری عمومی', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 // No goods here is sold with a seller's commission (that asks for personnel).
                 "UPDATE KalaId SET Karmozd_Per = 0",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005'), ('1', "
                 "'11030009')",
             })
            exec(year(), sql);
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        app::ActiveCashCode = QStringLiteral("1");
        app::ActiveCashierCode = QStringLiteral("7");
        app::ActiveShiftId = 1;
        app::CashDefaultAnbarCode = QStringLiteral("001");
        app::CashDefaultGuyCode.clear();
        app::CashierAccessibility = {true, true};
        app::BfoPropertyFactor = app::TPropertyFactor();
        const QDate today = Clock::now().date();
        app::ServerDate = today;
        app::YearBeginDate = QDateTime(today.addDays(-100), QTime());
        app::YearEndDate = QDateTime(today.addDays(100), QTime());

        QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") +
                        QStringLiteral("/reports/F_BFO_Pos.fr3"),
                    QDir(m_reports.path()).filePath(QStringLiteral("F_BFO_Pos.fr3")));
        support.setFrontEnd(&front);
        support.settings.year = &year();
        support.settings.coId = 1;
        support.settings.reportFolder = m_reports.path() + u'/';
    }
    void TearDown() override
    {
        app::BfoPropertyFactor = app::TPropertyFactor();
        app::CashDefaultGuyCode.clear();
        app::setErrorLogFileName(QString());
        IssueDbTest::TearDown();
    }

    int lastSale(std::initializer_list<Goods> goods)
    {
        const qint64 id = invoice(*serverStore, goods);
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->AutoIssue(false));
        return is->R_Nu;
    }

    std::unique_ptr<TFPosBfo> window()
    {
        auto w = std::make_unique<TFPosBfo>(nullptr, year(), &support);
        w->pickParty = [this](QWidget*) -> std::optional<TSelectedTH> {
            ++partyPicks;
            if (!party)
                return std::nullopt;
            return party;
        };
        w->show();
        return w;
    }
    static TSelectedTH person5()
    {
        TSelectedTH th;
        th.TH_SelectedKind = 1;
        th.TH_Code = QStringLiteral("5");
        th.TH_Name = QStringLiteral("خریدار نمونه");
        th.TH_Dem_AccCode = QStringLiteral("11030005");
        return th;
    }
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k, m);
    }
    int headers(qint64 id)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = :I"),
                             {{QStringLiteral("I"), Value(qlonglong(id))}})
            .toInt();
    }

    QTemporaryDir m_reports;
    test::FakeFrontEnd front;
    app::TReportSupport support;
    std::optional<TSelectedTH> party;
    int partyPicks = 0;
};

TEST_P(ReturnWindow, ACopiedSaleLessOneLineIsIssuedPrintedAndANewReturnBegins)
{
    const int rNu = lastSale({{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    auto w = window();
    EXPECT_EQ(w->windowTitle(), ReturnTexts::Caption);
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("1"));
    EXPECT_EQ(w->SelectedAnbarCode, QStringLiteral("001"));
    const qint64 first = w->TmpFaktorID;
    EXPECT_EQ(w->Label4->text(), QString::number(first));
    EXPECT_EQ(headers(first), 1);

    w->pickInvoice = [&](QWidget*) { return std::optional<QString>(QString::number(rNu)); };
    {
        test::ScriptedAnswerer answers;
        w->cxButton1->click();
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::Copied});
    }
    const qint64 copy = w->TmpFaktorID;
    EXPECT_NE(copy, first);
    EXPECT_EQ(w->Label4->text(), QString::number(copy));
    EXPECT_EQ(w->itemCount(), 2);

    // The customer keeps the 0007: F3 in the lines deletes the current (last) line after its
    // question, and the window shows the new sums.
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrYes);
        w->linesPanel()->focusLines();
        key(w.get(), Qt::Key_F3);
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor WHERE K_Code = '0007'"), 0);
    EXPECT_EQ(w->Label16->text(), QStringLiteral("1"));

    party = person5();
    w->dxButton6->click();
    EXPECT_EQ(w->Label12->text(), QStringLiteral("خریدار نمونه"));
    EXPECT_EQ(w->GuyCodeTarafHesab, QStringLiteral("5"));

    // Ctrl+P: a person without debt is paid back without a question; the return is printed.
    test::ScriptedAnswerer answers;
    key(w.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(answers.texts().at(0).startsWith(ReturnTexts::Issued + QStringLiteral("1\r")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO WHERE NuBFO = 1 AND PayBack = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_BFO WHERE NuBFO = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_BVajh"), 1);
    ASSERT_EQ(front.prints.size(), 1u);
    EXPECT_FALSE(front.prints.at(0).showDialog);
    const QString printed = front.lastOutput.texts().join(u'\n');
    EXPECT_TRUE(printed.contains(QStringLiteral("فاکتور برگشت از فروش"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("1,440,000"))) << printed.toStdString();
    // The slip as a PDF reads back with the return's title, number and the sold invoice.
    const QString pdf = m_reports.filePath(QStringLiteral("bfo.pdf"));
    report::exportPdf(front.lastOutput, pdf);
    const QString text = test::pdfText(pdf);
    for (const QString& e : {QStringLiteral("1,440,000"), QString::number(rNu)})
        EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();

    // The next return: a new number, a new working invoice, no party.
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("2"));
    EXPECT_NE(w->TmpFaktorID, copy);
    EXPECT_EQ(headers(copy), 0);
    EXPECT_EQ(w->CodeTarafHesabType, Ct_NonSelected);
    EXPECT_TRUE(w->Label12->text().isEmpty());
    EXPECT_TRUE(w->isVisible());
    // The header the window held before the copy stays until the start-up clean-up.
    EXPECT_EQ(headers(first), 1);
}

TEST_P(ReturnWindow, ChecksStopTheIssue)
{
    const int rNu = lastSale({{"0001", "1", "720000"}});
    auto w = window();
    {
        test::ScriptedAnswerer answers;
        key(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::NothingToIssue});
    }
    w->pickInvoice = [&](QWidget*) { return std::optional<QString>(QString::number(rNu)); };
    {
        test::ScriptedAnswerer answers;
        w->cxButton1->click();
    }
    {
        // No party: the message, then the party picker (cancelled here).
        test::ScriptedAnswerer answers;
        key(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::ChooseParty});
        EXPECT_EQ(partyPicks, 1);
    }
    party = person5();
    w->dxButton6->click();
    {
        test::ScriptedAnswerer answers;
        w->Edit1->setText(QStringLiteral("0"));
        key(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::PositiveNumber});
        EXPECT_EQ(QApplication::focusWidget() == w->Edit1 || !w->isActiveWindow(), true);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO"), 0);
    // A debtor's question closed without an answer cancels the issue.
    exec(year(), "INSERT INTO HeadS (A_Num, M_Num) VALUES (900, 900)");
    exec(year(), "INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (900, '11030005', 5000)");
    w->Edit1->setText(QStringLiteral("1"));
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrCancel);
        key(w.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO"), 0);
    EXPECT_EQ(w->itemCount(), 1);
}

TEST_P(ReturnWindow, ClosingWithLinesAsksAndNoKeepsTheWindow)
{
    const int rNu = lastSale({{"0001", "1", "720000"}});
    auto w = window();
    w->pickInvoice = [&](QWidget*) { return std::optional<QString>(QString::number(rNu)); };
    {
        test::ScriptedAnswerer answers;
        w->cxButton1->click();
    }
    const qint64 tmp = w->TmpFaktorID;
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo);
        key(w.get(), Qt::Key_Escape);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::CloseQuestion});
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(headers(tmp), 1);
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrYes);
        w->dxButton1->click();
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(headers(tmp), 0);

    // An empty return closes without a question and takes its header with it.
    auto empty = window();
    const qint64 id = empty->TmpFaktorID;
    test::ScriptedAnswerer answers;
    key(empty.get(), Qt::Key_Escape);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(headers(id), 0);
}

// On a station with a default person the window opens with that person as party, issues
// without the refund question and closes after the issue.
TEST_P(ReturnWindow, TheStationsDefaultPersonClosesTheWindowAfterTheIssue)
{
    const int rNu = lastSale({{"0001", "1", "720000"}});
    app::CashDefaultGuyCode = QStringLiteral("1");
    app::BfoPropertyFactor.Factor_CFAF = app::A_Yes;
    app::BfoPropertyFactor.G_Code = QStringLiteral("1");
    app::BfoPropertyFactor.G_AccCode = QStringLiteral("11030009");
    app::BfoPropertyFactor.G_Name = QStringLiteral("مشتری عمومی");
    auto w = window();
    EXPECT_EQ(w->CodeTarafHesabType, Ct_GuyCode);
    EXPECT_EQ(w->GuyCodeTarafHesab, QStringLiteral("1"));
    EXPECT_EQ(w->Label12->text(), QStringLiteral("مشتری عمومی"));
    w->pickInvoice = [&](QWidget*) { return std::optional<QString>(QString::number(rNu)); };
    {
        test::ScriptedAnswerer answers;
        w->cxButton1->click();
    }
    test::ScriptedAnswerer answers;
    w->dxButton4->click();
    ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(answers.texts().at(0).startsWith(ReturnTexts::Issued));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO WHERE PayBack = 0 AND Credit_AccCode = "
                    "'11030009'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_BVajh"), 0);
    EXPECT_TRUE(front.prints.empty());
}

TEST_P(ReturnWindow, ATakenNumberIsReplacedByTheNextFree)
{
    const int rNu = lastSale({{"0001", "5", "720000"}});
    exec(year(), "INSERT INTO H_BFO (NuBFO, BFO_Date) VALUES (1, CURRENT_TIMESTAMP), (2, "
                 "CURRENT_TIMESTAMP)");
    auto w = window();
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("3"));
    w->pickInvoice = [&](QWidget*) { return std::optional<QString>(QString::number(rNu)); };
    {
        test::ScriptedAnswerer answers;
        w->cxButton1->click();
    }
    party = person5();
    w->dxButton6->click();
    w->Edit1->setText(QStringLiteral("۲"));
    test::ScriptedAnswerer answers;
    w->dxButton4->click();
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::Duplicate + QStringLiteral("3")});
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("3"));
    EXPECT_EQ(w->itemCount(), 1);
}

// Several returns may be open, each with its own working invoice: Esc closes the one it is
// pressed in. Enter walks the header from the date to the scan box.
TEST_P(ReturnWindow, TwoReturnsAtOnceAndTheHeadersEnter)
{
    auto first = window();
    auto second = window();
    EXPECT_NE(first->TmpFaktorID, second->TmpFaktorID);
    const qint64 kept = first->TmpFaktorID;
    {
        test::ScriptedAnswerer answers;
        key(second.get(), Qt::Key_Escape);
    }
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(headers(kept), 1);

    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.get()));
    first->EdTarikh->setFocus();
    QTest::keyClick(first->EdTarikh, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first->Edit1);
    QTest::keyClick(first->Edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first->cxLookupAnbar);
    QTest::keyClick(first->cxLookupAnbar, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), first->linesPanel()->scanBox())
        << "a warehouse is chosen, so Enter goes on to the scan box";
}

// A return made by scanning alone: the warehouse box is the scan box's warehouse, Ctrl+S
// issues from every box, F4 in the warehouse box edits the line, and the next return starts
// with its party (or, for a cashier who may not choose one, with its goods).
TEST_P(ReturnWindow, AReturnMadeByScanningIssuesFromEveryBox)
{
    const GoodsLineDialogFunction dialog = GoodsLineDialog();
    int dialogs = 0;
    QString shownWarehouse;
    GoodsLineDialog() = [&](const GoodsLineRequest& r, const GoodsRow& g, DialogLine&) {
        ++dialogs;
        shownWarehouse = r.S_AName;
        EXPECT_EQ(g.K_Code, QStringLiteral("0001"));
        return false;
    };
    auto w = window();
    QLineEdit* scan = w->linesPanel()->scanBox();
    auto scanned = [&](const QString& text) {
        scan->setFocus();
        scan->setText(text);
        QTest::keyClick(scan, Qt::Key_Return);
    };
    {
        test::ScriptedAnswerer answers;
        scanned(QStringLiteral("6260000000019"));
        scanned(QStringLiteral("+۳"));
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(w->Label16->text(), QStringLiteral("1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TmpDFactor WHERE K_Code = '0001' AND K_Qty1 = 3"), 1);

    // No warehouse in the box: no warehouse for the scan either.
    {
        test::ScriptedAnswerer answers;
        w->cxLookupAnbar->setCurrentIndex(0);
        scanned(QStringLiteral("6260000000019"));
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::ChooseWarehouse});
        w->cxLookupAnbar->hidePopup();
        w->cxLookupAnbar->setCurrentIndex(w->cxLookupAnbar->findData(QStringLiteral("001")));
        EXPECT_EQ(w->SelectedAnbarCode, QStringLiteral("001"));
    }

    // F4 in the warehouse box edits the line instead of opening the box's list.
    w->cxLookupAnbar->setFocus();
    QTest::keyClick(w->cxLookupAnbar, Qt::Key_F4);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(shownWarehouse.isEmpty());
    EXPECT_EQ(shownWarehouse, w->cxLookupAnbar->currentText());
    GoodsLineDialog() = dialog;

    // Ctrl+S from every box runs the issue: without a party it stops at the party.
    QWidget* boxes[] = {w->EdTarikh,
                        w->Edit1,
                        w->cxLookupAnbar,
                        w->cxTextEdit2,
                        w->Label12,
                        scan,
                        w->findChild<QWidget*>(QStringLiteral("TvKala"))};
    for (QWidget* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        test::ScriptedAnswerer answers;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::ChooseParty});
    }
    EXPECT_EQ(partyPicks, int(std::size(boxes)));

    party = person5();
    w->dxButton6->click();
    {
        test::ScriptedAnswerer answers;
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join(u'|').toStdString();
        EXPECT_TRUE(answers.texts().at(0).startsWith(ReturnTexts::Issued));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_BFO WHERE NuBFO = 1 AND K_Code = '0001' AND K_Qty1 = "
                    "3"),
              1);
    EXPECT_EQ(w->focusWidget(), w->dxButton6) << "the next return begins with its party";

    // A cashier who may not choose the party goes on with the goods of the next return.
    w->dxButton6->setEnabled(false);
    scanned(QStringLiteral("6260000000019"));
    w->dxButton6Click();
    {
        test::ScriptedAnswerer answers;
        w->dxButton4->click();
        ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_BFO"), 2);
    EXPECT_EQ(w->focusWidget(), scan);
}

TAVRIK_INSTANTIATE_DB_TEST(ReturnWindow);

} // namespace
