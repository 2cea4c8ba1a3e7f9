// The statement window and the debtors list offscreen, with the data modules of a started
// station on both engines: one fiscal year disables the choice, an earlier year sets the range
// to its dates and the statement reads its database, a year that cannot be reached takes the
// choice and the range back; a person taken on the party panel and built; the commitment editor
// keeps a stored registration date; the debtors list computes at opening and its note needs the
// persons edit right.
#include "accounting/VoucherPost.h"
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "common/SolarCalendar.h"
#include "persons/ui/StatementModel.h"
#include "persons/ui/UFutureCommiment_NE.h"
#include "persons/ui/URepBillList.h"
#include "persons/ui/URepSoratHesabGugs.h"
#include "platform/db/Query.h"
#include "platform/ui/widgets/Balloon.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "platform/ui/widgets/ViewLayout.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/WhenShown.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace tavrik;
using namespace tavrik::persons;
using namespace tavrik::persons::ui;
using db::Query;

namespace {

// The invoice number the stand-in retail viewer was last handed.
int& viewerInvoice()
{
    static int n = 0;
    return n;
}

class StatementWindow : public test::StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        seed(year());
        app::UserAccess = app::TAccess();
        app::UserAccess.FR_Bill_G = true;
    }
    void TearDown() override
    {
        app::UserAccess = app::TAccess();
        StartupTest::TearDown();
    }

    static void seed(db::Connection& c)
    {
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('11030001', 'خریدار یک', 4, 0), ('6101', 'فروش', 4, 0)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, Note) VALUES ('1', 'خریدار یک', "
                 "'09121234567', NULL)",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '11030001')",
             })
            c.execute(QString::fromUtf8(sql));
    }

    static void post(db::Connection& c, const QDate& d, qint64 amount)
    {
        database::PostAutomaticVoucher(
            c, QDateTime(d, QTime(9, 0)), QStringLiteral("فروش"),
            {{QStringLiteral("11030001"), false, Currency::fromRials(amount),
              QStringLiteral("فروش")},
             {QStringLiteral("6101"), true, Currency::fromRials(amount), QStringLiteral("فروش")}},
            0);
    }

    void earlierYear(const char* dbName, bool make)
    {
        if (make) {
            inst().installer().create(QString::fromLatin1(dbName), database::Area::CompanyYear);
            db::Connection c;
            c.setSettings(inst().installer().settingsFor(QString::fromLatin1(dbName),
                                                         database::Area::CompanyYear));
            c.open();
            seed(c);
            post(c, QDate(2023, 6, 1), 4200);
        }
        masterSql(QStringLiteral("INSERT INTO Years (Co_Id, Year_Id, Year_Name, Year_DbNAme, "
                                 "Year_BeginDate, Year_LastDate) VALUES (1, 1402, '1402', '%1', "
                                 "'2023-03-21 00:00:00', '2024-03-19 00:00:00')")
                      .arg(QString::fromLatin1(dbName)));
    }

    std::unique_ptr<TFRepSoratHesabGugs> window()
    {
        auto w = std::make_unique<TFRepSoratHesabGugs>(nullptr, app::FDM1->MSConnection1);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 700);
        w->show();
        return w;
    }
};

TEST_P(StatementWindow, OneYearDisablesTheChoice)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    auto w = window();
    EXPECT_EQ(w->CX_Years->count(), 1);
    EXPECT_FALSE(w->CX_Years->isEnabled());
    EXPECT_EQ(w->SelectedYearsForReport, app::FDM0->Active_Year_Id);
    EXPECT_EQ(&w->ActiveYearsConnection(), &app::FDM1->MSConnection1);
}

TEST_P(StatementWindow, AnEarlierYearSetsTheRangeAndIsRead)
{
    earlierYear("Test_1402", true);
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    post(app::FDM1->MSConnection1, QDate(2024, 5, 1), 1000);
    auto w = window();
    ASSERT_EQ(w->CX_Years->count(), 2);
    EXPECT_TRUE(w->CX_Years->isEnabled());
    w->SelectGuys();
    ASSERT_TRUE(w->LocateParty(QStringLiteral("1")));
    w->dxButton6Click();
    ASSERT_TRUE(w->PSearchOption->isVisible());
    w->CX_Years->setCurrentIndex(w->CX_Years->findData(1402));
    EXPECT_EQ(w->AzEdit->text(), QStringLiteral("1402/01/01"));
    EXPECT_EQ(w->TaEdit->text(), QStringLiteral("1402/12/29"));
    EXPECT_EQ(w->SelectedYearsForReport, 1402);
    w->dxButton4Click();
    ASSERT_EQ(w->statement().rows.size(), 1);
    EXPECT_EQ(w->statement().rows[0].Bedeh, Currency::fromRials(4200));
    // The active year again: its own range and connection.
    w->SearchOption();
    EXPECT_EQ(w->SelectedYearsForReport, app::FDM0->Active_Year_Id);
    EXPECT_EQ(w->AzEdit->text(), DateTimeToSolarText(app::YearBeginDate.date()));
    w->dxButton4Click();
    ASSERT_EQ(w->statement().rows.size(), 1);
    EXPECT_EQ(w->statement().rows[0].Bedeh, Currency::fromRials(1000));
    EXPECT_EQ(w->EdBedeh->text(), QStringLiteral("1,000"));
    EXPECT_TRUE(w->EdMandeh->property("totalsRed").toBool());
}

TEST_P(StatementWindow, AYearThatCannotBeReachedTakesTheChoiceBack)
{
    earlierYear("Test_Gone", false);
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    auto w = window();
    const QString az = w->AzEdit->text(), ta = w->TaEdit->text();
    const int before = w->CX_Years->currentIndex();
    answers.clear();
    w->CX_Years->setCurrentIndex(w->CX_Years->findData(1402));
    EXPECT_EQ(answers.texts().value(0), StatementTexts::NoYearDb);
    EXPECT_EQ(w->CX_Years->currentIndex(), before);
    EXPECT_EQ(w->AzEdit->text(), az);
    EXPECT_EQ(w->TaEdit->text(), ta);
    EXPECT_EQ(w->SelectedYearsForReport, app::FDM0->Active_Year_Id);
    EXPECT_EQ(&w->ActiveYearsConnection(), &app::FDM1->MSConnection1);
}

TEST_P(StatementWindow, APartyTakenAndBuiltWithItsMarksColumn)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    post(app::FDM1->MSConnection1, QDate::currentDate(), 2500);
    app::UserAccess.F_VerifyHesab = true;
    auto w = window();
    EXPECT_FALSE(w->View1->isColumnHidden(StatementModel::ColCheck));
    ASSERT_TRUE(w->OpenForGuy(QStringLiteral("1")));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("1"));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("خریدار یک"));
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->data(w->model()->index(0, StatementModel::ColMandeh), Qt::DisplayRole),
              QStringLiteral("2,500"));
    // The grid shows the statement's own rows: a tick is written there, and copies nothing.
    // It marks the changes; the recompute asks, and No forgets them.
    w->model()->setData(w->model()->index(0, StatementModel::ColCheck), Qt::Checked,
                        Qt::CheckStateRole);
    EXPECT_TRUE(w->marksChanged());
    EXPECT_TRUE(w->statement().rows[0].RecVerify);
    EXPECT_EQ(w->model()->rows().constData(), w->statement().rows.constData());
    answers.clear();
    answers.answerMessage(7);
    w->dxButton1Click();
    EXPECT_EQ(answers.texts().value(0), StatementTexts::SaveMarks);
    EXPECT_FALSE(w->model()->rows()[0].RecVerify);
}

// The statement grid's and the party list's layouts are saved from their menus and come back
// in the next window (the check column stays the reconciliation right's); the debtors list keeps
// its own. The person's note shows in a balloon by the name (double click or Ctrl+N); Esc closes
// the balloon and leaves the window open, a key moves on and closes it too.
TEST_P(StatementWindow, SavedLayoutsComeBackAndTheNoteShowsInABalloon)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    Query(app::FDM1->MSConnection1,
          QStringLiteral("UPDATE Guys SET Note = :N WHERE Guy_Code = '1'"))
        .bind(QStringLiteral("N"), QStringLiteral("چک برگشتي دارد"))
        .exec();
    post(app::FDM1->MSConnection1, QDate::currentDate(), 2500);
    {
        auto w = window();
        w->View1->setColumnHidden(StatementModel::ColNuKH, true);
        w->View1->setColumnHidden(StatementModel::ColRefNote, false);
        w->View1->setColumnWidth(StatementModel::ColNote, 333);
        w->Grid1->setColumnHidden(0, true);
        ASSERT_TRUE(w->statementLayout()->save());
        ASSERT_TRUE(w->partyLayout()->save());
    }
    app::UserAccess.F_VerifyHesab = true;
    auto w = window();
    EXPECT_TRUE(w->View1->isColumnHidden(StatementModel::ColNuKH));
    EXPECT_FALSE(w->View1->isColumnHidden(StatementModel::ColRefNote));
    EXPECT_EQ(w->View1->columnWidth(StatementModel::ColNote), 333);
    EXPECT_FALSE(w->View1->isColumnHidden(StatementModel::ColCheck));
    EXPECT_TRUE(w->Grid1->isColumnHidden(0));

    ASSERT_TRUE(w->OpenForGuy(QStringLiteral("1")));
    // The party list kept its layout through the requery.
    EXPECT_TRUE(w->Grid1->isColumnHidden(0));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->View1->setFocus();
    QTest::keyClick(w->View1, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(w->balloon());
    EXPECT_TRUE(w->balloon()->isVisible());
    EXPECT_EQ(w->balloon()->title(), StatementTexts::Reminder);
    EXPECT_EQ(w->balloon()->text(), QStringLiteral("چک برگشتي دارد"));
    EXPECT_TRUE(answers.texts().isEmpty()) << qPrintable(answers.texts().join(u'|'));
    QTest::keyClick(w->View1, Qt::Key_Escape);
    EXPECT_TRUE(!w->balloon() || !w->balloon()->isVisible());
    EXPECT_TRUE(w->isVisible());
    QTest::mouseDClick(w->Label4, Qt::LeftButton);
    ASSERT_TRUE(w->balloon());
    QTest::keyClick(w->View1, Qt::Key_Up);
    EXPECT_TRUE(!w->balloon() || !w->balloon()->isVisible());
    EXPECT_TRUE(w->isVisible());

    TFRepBillList list(nullptr, app::FDM1->MSConnection1);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    list.View1->setColumnHidden(TFRepBillList::ColAddr, true);
    ASSERT_TRUE(list.gridLayout()->save());
    EXPECT_TRUE(QFileInfo::exists(app::RepositoryFolder + u"/FRepBillListcxGrid3_False.ini"));
    TFRepBillList again(nullptr, app::FDM1->MSConnection1);
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    EXPECT_TRUE(again.View1->isColumnHidden(TFRepBillList::ColAddr));
    // The code cell of a person with a note: the balloon by the row, no statement.
    again.View1->setCurrentIndex(again.model()->index(0, TFRepBillList::ColCode));
    again.ViewCell();
    ASSERT_TRUE(again.balloon());
    EXPECT_EQ(again.balloon()->text(), QStringLiteral("چک برگشتي دارد"));
    QTest::keyClick(again.View1, Qt::Key_Escape);
    EXPECT_TRUE(!again.balloon() || !again.balloon()->isVisible());
    EXPECT_TRUE(again.isVisible());
}

TEST_P(StatementWindow, TheCommitmentEditorKeepsAStoredRegistrationDate)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    TFFutureCommiment_NE dlg(nullptr, app::FDM1->MSConnection1);
    CommitmentFields f;
    f.FC_RagDate = QStringLiteral("1403/01/05");
    f.FC_GName = QStringLiteral("خریدار یک");
    f.runDate = QStringLiteral("1403/02/01");
    dlg.Fill(f, true);
    EXPECT_EQ(dlg.fields().FC_RagDate, QStringLiteral("1403/01/05"));
    TFFutureCommiment_NE fresh(nullptr, app::FDM1->MSConnection1);
    fresh.Fill(f, false);
    EXPECT_EQ(fresh.fields().FC_RagDate, DateTimeToSolarText(QDate::currentDate()));
    answers.clear();
    fresh.Cx_RunDate->setText(QStringLiteral("14  /  /  "));
    EXPECT_FALSE(fresh.CheckCommitmentInput());
    EXPECT_EQ(answers.texts().value(0), CommitmentTexts::BadDate);

    // An open code box: the keypad plus chooses the party through the account-party picker, on
    // its persons only.
    bool accountsShown = true;
    tavrik::test::WhenShown<tavrik::app::ui::TFSelectTarafHesab>(
        [&](tavrik::app::ui::TFSelectTarafHesab* p) {
            accountsShown = p->PageControl->isTabVisible(p->PageControl->indexOf(p->TabAccCode));
            p->cxTextEdit1->setText(QStringLiteral("خریدار"));
            QTest::keyClick(p->cxTextEdit1, Qt::Key_Return);
            QTest::keyClick(p->cxGrid1, Qt::Key_Return);
        });
    TFFutureCommiment_NE open(nullptr, app::FDM1->MSConnection1);
    open.show();
    QTest::keyClick(open.BE_GCode, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FALSE(accountsShown);
    EXPECT_EQ(open.BE_GCode->text(), QStringLiteral("1"));
    EXPECT_EQ(open.Cx_GName->text(), QStringLiteral("خریدار یک"));
}

TEST_P(StatementWindow, TheDebtorsListComputesAtOpening)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    post(app::FDM1->MSConnection1, QDate::currentDate(), 800);
    TFRepBillList list(nullptr, app::FDM1->MSConnection1);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(list.listKind(), 1);
    EXPECT_EQ(list.Rz_RepKind->checkedId(), 0);
    EXPECT_FALSE(list.Ch_Ghest->isChecked());
    ASSERT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(list.cellText(0, TFRepBillList::ColMandeh), QStringLiteral("800"));
    // The note: the persons edit right first; a back answer changes nothing.
    answers.clear();
    list.EditNote(0);
    EXPECT_EQ(answers.texts().size(), 1);
    app::UserAccess.F_Guys = {app::TI_Edit};
    answers.goBack();
    list.EditNote(0);
    EXPECT_TRUE(Query::scalar(app::FDM1->MSConnection1,
                              QStringLiteral("SELECT Note FROM Guys WHERE Guy_Code = '1'"))
                    .isNull());
    answers.acceptText(QStringLiteral("تماس بگيريد 'فوري'"));
    list.EditNote(0);
    EXPECT_EQ(list.rows()[0].NOTE.value_or(QString()), QStringLiteral("تماس بگيريد 'فوري'"));
}

// The keypad plus on a service-sale row opens the invoice editor by its class with the row's
// number; a second opening replaces it, unless it holds a working copy: then it stays, in front,
// with a message. A counter invoice opens the retail invoice viewer, modal over the statement,
// with the invoice's number. A document whose window this program lacks says so.
TEST_P(StatementWindow, TheDrillDownKeepsAnEditorWithUnsavedWork)
{
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    static bool registered = false;
    if (!registered) {
        registered = true;
        app::RegisterChildWindow(QStringLiteral("TFEditBill_S"), [](QWidget* owner) -> QWidget* {
            auto* w = new QWidget(owner);
            w->setObjectName(QStringLiteral("FEditBill_S"));
            auto* v = new QVBoxLayout(w);
            auto* e = new QLineEdit(w);
            e->setObjectName(QStringLiteral("Edit1"));
            auto* l = new QLabel(w);
            l->setObjectName(QStringLiteral("L_TmpId"));
            v->addWidget(e);
            v->addWidget(l);
            return w;
        });
        app::RegisterChildWindow(QStringLiteral("TFReviewRetail"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     const auto* a = app::ArgsOf<app::InvoiceArgs>(args);
                                     viewerInvoice() = a ? a->number : 0;
                                     auto* d = new QDialog(owner);
                                     d->setObjectName(QStringLiteral("FReviewRetail"));
                                     return d;
                                 });
    }
    db::Connection& c = app::FDM1->MSConnection1;
    c.execute(QStringLiteral("INSERT INTO AutoCode (Acc_FO_S_Kala) SELECT '6101' WHERE NOT EXISTS "
                             "(SELECT 1 FROM AutoCode)"));
    c.execute(QStringLiteral("UPDATE AutoCode SET Acc_FO_S_Kala = '6101', Acc_KH_S_Kala = '6101'"));
    app::UserAccess.F_FO_Services.insert(app::FA_View);
    Query link(c, QStringLiteral("INSERT INTO LinkNumber (NuRetail, NuFO_S) VALUES (7, 9) "
                                 "RETURNING LinkId"));
    link.first();
    const qint64 linkId = link.at(0).toInt64();
    link.close();
    database::PostAutomaticVoucher(
        c, QDateTime(QDate::currentDate(), QTime(9, 0)), QStringLiteral("فروش"),
        {{QStringLiteral("11030001"), false, Currency::fromRials(900), QStringLiteral("فروش")},
         {QStringLiteral("6101"), true, Currency::fromRials(900), QStringLiteral("فروش")}},
        linkId);
    auto w = window();
    ASSERT_TRUE(w->OpenForGuy(QStringLiteral("1")));
    ASSERT_EQ(w->model()->rowCount(), 1);
    const auto openEditors = [] {
        QList<QWidget*> found;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == u"FEditBill_S" && t->isVisible())
                found << t;
        return found;
    };
    w->View1->setCurrentIndex(w->model()->index(0, StatementModel::ColNuFoS));
    w->ViewCell();
    QList<QWidget*> editors = openEditors();
    ASSERT_EQ(editors.size(), 1) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(editors[0]->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(),
              QStringLiteral("9"));
    // Replaced: the first one goes.
    QPointer<QWidget> first = editors[0];
    w->ViewCell();
    QCoreApplication::processEvents();
    editors = openEditors();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_NE(editors[0], first.data());
    // A working copy in the open editor: it stays, and the statement says why.
    editors[0]->findChild<QLabel*>(QStringLiteral("L_TmpId"))->setText(QStringLiteral("55"));
    answers.clear();
    w->ViewCell();
    EXPECT_EQ(answers.texts().value(0), StatementTexts::EditorBusy);
    EXPECT_EQ(openEditors(), editors);
    for (QWidget* e : editors)
        delete e;

    // The counter invoice: the viewer, modal, owned by the statement, given the number.
    viewerInvoice() = 0;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            owner = d->parentWidget();
            d->reject();
        }
    });
    w->View1->setCurrentIndex(w->model()->index(0, StatementModel::ColNuRetail));
    w->ViewCell();
    EXPECT_EQ(viewerInvoice(), 7);
    EXPECT_EQ(owner, w.get());
    EXPECT_TRUE(openEditors().isEmpty());

    // The voucher's number: no voucher window in this program.
    app::UserAccess.FSanad = app::FullAccess;
    w->View1->setCurrentIndex(w->model()->index(0, StatementModel::ColMNum));
    answers.clear();
    w->ViewCell();
    EXPECT_EQ(answers.texts().value(0), StatementTexts::NotBuilt);
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(StatementWindow);
