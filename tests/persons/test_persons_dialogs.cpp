// The persons' printouts, the club page's recommender picker and card, the detail accounts
// window and the personnel editor, offscreen on both engines, printing through a report
// support of the test's own with the shipped templates.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "persons/DetailAccounts.h"
#include "persons/GuyEditorRules.h"
#include "persons/Personnel.h"
#include "persons/ui/GuyPrint.h"
#include "persons/ui/UGuyTafzil.h"
#include "persons/ui/UGuys.h"
#include "persons/ui/UNGuys.h"
#include "persons/ui/UPersonnel_NE.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::persons;
using namespace tavrik::persons::ui;
using tavrik::test::ScriptedAnswerer;

namespace {

// The fixture under all the suites here. The person windows print through `support`, which is tied
// to the fake front end, so a printout ends up in `front` as texts that a test can read:
// front.prints grows with each print, front.selects with each report variant choice, and
// front.lastOutput holds the latest one.
class PersonsDialogs : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the master() and year() databases whose addresses are handed
        // to the report support below come from it.
        DbTest::SetUp();
        // The tests work on copies in a temporary folder, so that the list print test can delete a
        // template without touching the one in the source tree.
        for (const char* name : {"Guys.fr3", "GAddr.fr3", "RepPass.fr3"})
            QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/reports/") +
                            QString::fromLatin1(name),
                        reports.filePath(QString::fromLatin1(name)));
        support.setFrontEnd(&front);
        support.settings.master = &master();
        support.settings.year = &year();
        support.settings.coId = 1;
        support.settings.reportFolder = reports.path() + u'/';
        // This registers a pointer to a member of the fixture, not a copy, so TearDown has to take
        // it back before the fixture goes.
        SetGuyReports(&support);
        app::Opt.P_PrinterOutPut = 0;
        // The rights are global and may be left over from another test. They are emptied first and
        // only the persons' rights given, so F_Kala stays empty, which the list print test counts
        // on for its first refusal.
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
        app::ActiveYearEditable = true;
        app::ActiveYearFlags = {};
    }
    void TearDown() override
    {
        // Cleared while `support` still exists; otherwise the windows of a later test could reach
        // a destroyed object through the registered pointer.
        SetGuyReports(nullptr);
        app::UserAccess = app::TAccess();
        app::ActiveYearEditable = false;
        DbTest::TearDown();
    }
    int count(const QString& sql) { return db::Query::scalar(year(), sql).toInt(); }
    // Types any text, Persian included, as key presses.
    static void type(QWidget* w, const QString& text)
    {
        // QTest::keyClicks passes each character through Latin-1, which loses Persian letters.
        // Here each press has key code 0 and carries the letter only as its text, which is what a
        // line edit inserts.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    // Covers the latest printout only, so a check that a name is absent says nothing about the
    // prints before it.
    QString printed() const { return front.lastOutput.texts().join(u'\n'); }

    // The order of these members matters: they are destroyed from the last to the first, so
    // `support` goes before the front end and the folder it refers to.
    QTemporaryDir reports;
    test::FakeFrontEnd front;
    app::TReportSupport support;
};

// The first window opens on an empty persons table and covers the refusals; the second opens after
// three persons are stored and covers the printouts themselves.
TEST_P(PersonsDialogs, TheListPrintNeedsTheRightAndRowsAndTheLabelIsTheCurrentPersons)
{
    ScriptedAnswerer answers;
    {
        TFGuys empty(nullptr, year());
        empty.BtnPrintList->click();
        EXPECT_EQ(answers.texts().last(), GuyTexts::NoRight);
        // The list print is governed by the print right of F_Kala, not by F_Guys: the full
        // persons' rights given in SetUp were not enough for the click above.
        app::UserAccess.F_Kala = {app::K_Print};
        empty.BtnPrintList->click();
        empty.BtnPrintAddr->click();
        // One message for each click: the missing right, then nothing to print for the list and
        // again for the label.
        EXPECT_EQ(answers.texts().size(), 3);
        EXPECT_EQ(answers.texts().last(), PrintTexts::NothingToPrint);
        EXPECT_TRUE(front.prints.empty());
    }
    // The codes are text, and as text '10' would sort before '2'. The third person is there to
    // tell the two orders apart: a text sort would print 1, 10, 2 and fail the second comparison
    // below.
    year().execute(QStringLiteral(
        "INSERT INTO Guys (Guy_Code, G_Name, Addr, Postal_Code) VALUES ('1', 'علی رضایی', "
        "'تهران، خیابان آزادی', '1234567890'), ('2', 'مریم احمدی', 'شیراز، بلوار زند', "
        "'7000000000'), ('10', 'حسن کریمی', 'یزد', NULL)"));
    TFGuys list(nullptr, year());
    list.BtnPrintList->click();
    ASSERT_EQ(front.prints.size(), 1u);
    EXPECT_EQ(front.selects, QStringList{PrintTexts::ListReport});
    const QStringList rows = front.lastOutput.texts();
    // By code as a number: 1, 2, 10.
    const auto at = [&](const QString& t) { return rows.indexOf(t); };
    EXPECT_LT(at(QStringLiteral("علی رضایی")), at(QStringLiteral("مریم احمدی")));
    EXPECT_LT(at(QStringLiteral("مریم احمدی")), at(QStringLiteral("حسن کریمی")));
    // indexOf gives -1 for a name that is not there, which would satisfy the first comparison.
    // With this check the chain is 0 <= first < second < third, so all three names are known to be
    // printed.
    EXPECT_GE(at(QStringLiteral("علی رضایی")), 0) << printed().toStdString();

    // The label follows the list's current row, so the row is moved to person 2 before the click.
    ASSERT_TRUE(list.LocateCode(QStringLiteral("2")));
    list.BtnPrintAddr->click();
    ASSERT_EQ(front.prints.size(), 2u);
    // The one entry is still the list's choice from before; the label went to print without
    // asking.
    EXPECT_EQ(front.selects.size(), 1) << "the label has no variant to choose";
    EXPECT_TRUE(printed().contains(QStringLiteral("مریم احمدی"))) << printed().toStdString();
    EXPECT_TRUE(printed().contains(QStringLiteral("شیراز، بلوار زند")));
    EXPECT_FALSE(printed().contains(QStringLiteral("علی رضایی")));

    // A template gone from the report folder is named; nothing is printed.
    QFile::remove(reports.filePath(PrintTexts::AddressFile));
    list.BtnPrintAddr->click();
    EXPECT_EQ(front.prints.size(), 2u);
    EXPECT_TRUE(answers.texts().last().contains(PrintTexts::AddressFile));
}

// The two template fields are filled the other way round from what their names suggest, and the
// test pins that down by position, as the printed texts carry no field names.
TEST_P(PersonsDialogs, TheClubCardCarriesThePasswordInMCodeAndTheMembershipInMPass)
{
    ScriptedAnswerer answers;
    TFGuys_NE ne(nullptr, year());
    ne.show();
    // The card is printed from what stands in the boxes; the person is neither loaded nor saved
    // before the click.
    ne.CX_RFIDCode->setText(QStringLiteral("CARD77"));
    ne.cx_LoyaltySitePass->setText(QStringLiteral("Pw9x"));
    ne.SpeedButton2->click();
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(front.selects, QStringList{PrintTexts::CardReport});
    const QStringList t = front.lastOutput.texts();
    // The variables are named after the template fields: `pass` is where the membership code was
    // printed, `code` where the password was.
    const qsizetype pass = t.indexOf(QStringLiteral("CARD77")),
                    code = t.indexOf(QStringLiteral("Pw9x"));
    // Both texts must be found before their order is compared, since a missing membership code
    // would give -1 and pass as the upper one.
    ASSERT_GE(pass, 0) << printed().toStdString();
    ASSERT_GE(code, 0) << printed().toStdString();
    // The template draws MPass above MCode.
    EXPECT_LT(pass, code);
}

// The first editor runs on an empty persons table and leaves by the back button; the second picks
// a person by keyboard alone, from the box that opens the picker to the confirm button.
TEST_P(PersonsDialogs, TheRecommenderPickerListsActivePersonsAndFillsTheRecommender)
{
    ScriptedAnswerer answers;
    {
        TFGuys_NE ne(nullptr, year());
        ne.show();
        ne.BtnRecommender->click();
        ne.BtnPSelect->click();
        EXPECT_EQ(answers.texts().last(), EditorTexts::NoPersonToPick);
        EXPECT_TRUE(ne.PGuys->isVisible()) << "the picker stays open on an empty list";
        // While the picker is open the editor cannot be confirmed; going back must enable the
        // button and the tabs again.
        EXPECT_FALSE(ne.BitBtn2->isEnabled());
        ne.BtnPBack->click();
        EXPECT_FALSE(ne.PGuys->isVisible());
        EXPECT_TRUE(ne.BitBtn2->isEnabled());
        EXPECT_TRUE(ne.Tabs->isEnabled());
    }
    // Person 5 shares a first name with 4 but is inactive, and 4 and 6 share a family name. That
    // leaves two rows to offer, and the family name typed below keeps both.
    year().execute(QStringLiteral(
        "INSERT INTO Guys (Guy_Code, G_Name, G_Kind, G_Active) VALUES ('4', 'زهرا نادری', 1, "
        "1), ('5', 'زهرا کاظمی', 0, 0), ('6', 'رضا نادری', 3, 1)"));
    TFGuys_NE ne(nullptr, year());
    ne.show();
    ne.Cx_SMSNumber->setFocus();
    // Enter in this box opens the same picker as the button used in the first part.
    QTest::keyClick(ne.Cx_SMSNumber, Qt::Key_Return);
    ASSERT_TRUE(ne.PGuys->isVisible());
    // The window's own focusWidget() is asked, not the application's, as it gives the child that
    // last took the focus even when the window is not the active one.
    EXPECT_EQ(ne.focusWidget(), ne.EdPGName);
    tavrik::ui::PagedTableModel* m = ne.PGrid->gridModel();
    EXPECT_EQ(m->rowCount(), 2) << "the inactive person is not offered";
    type(ne.EdPGName, QStringLiteral("نادری"));
    EXPECT_EQ(m->rowCount(), 2);
    // The name is emptied before the code is typed, so the single row that follows comes from the
    // code alone.
    QTest::keyClick(ne.EdPGName, Qt::Key_Delete);
    QTest::keyClick(ne.EdPGName, Qt::Key_Down);
    QTest::keyClicks(ne.EdPGCode, QStringLiteral("6"));
    ASSERT_EQ(m->rowCount(), 1);
    // The first column shows the person's kind in words: G_Kind 3 of person 6 reads as this text.
    EXPECT_EQ(m->rawValue(0, 0).toString(), QStringLiteral("همکار"));
    QTest::keyClick(ne.EdPGCode, Qt::Key_Return);
    QTest::keyClick(ne.PGrid, Qt::Key_Return);
    EXPECT_FALSE(ne.PGuys->isVisible());
    EXPECT_EQ(ne.Cx_RecommenderID->text(), QStringLiteral("6"));
    EXPECT_EQ(ne.Cx_LName->text(), QStringLiteral("رضا نادری"));
    EXPECT_EQ(ne.focusWidget(), ne.Cx_RecommenderID);
    QTest::keyClick(ne.Cx_RecommenderID, Qt::Key_Return);
    EXPECT_EQ(ne.focusWidget(), ne.BitBtn2);
    // `answers` serves both editors, so the one message is the refusal on the empty list and the
    // keyboard path raised none.
    EXPECT_TRUE(answers.messages().size() == 1);
}

// Adds the accounting rights, a small chart of accounts and one person with no detail account yet.
class DetailAccountsWindow : public PersonsDialogs
{
protected:
    void SetUp() override
    {
        PersonsDialogs::SetUp();
        app::UserAccess.F_Account = {app::TI_Create, app::TI_Delete};
        // The chart's levels: a new account's code must have a level's length.
        year().execute(QStringLiteral("INSERT INTO Accounting_Lvl (Acc_Lvl, Lvl_Name, Lvl_Len, "
                                      "Parent_len) VALUES (1, 'g', 1, 0), (2, 'k', 2, 1), (3, "
                                      "'m', 4, 2), (4, 't', 8, 4)"));
        // The four-character codes fit level 3 of the table above, and an account under them falls
        // on level 4. 4101 is the one with Can_Child 0, and the tests expect it to be absent from
        // the groups offered.
        year().execute(QStringLiteral(
            "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Can_Child) VALUES "
            "('1103', 'بدهکاران', 3, 1), ('2101', 'پیش دریافت ها', 3, 1), ('2102', 'ودایع', 3, "
            "1), ('4101', 'فروش', 3, 0)"));
        year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('9', 'شرکت "
                                      "نمونه')"));
    }
    QStringList column(QTableWidget* t)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, 0)->text();
        return out;
    }
};

// DBGrid1 holds the groups in which the person has no account yet and CRDBGrid2 the accounts he
// has, so creating or detaching one must change both lists.
TEST_P(DetailAccountsWindow, AnAccountMadeInAGroupLeavesItAndADetachWithNoKeepsTheAccount)
{
    ScriptedAnswerer answers;
    TFGuyTafzil w(nullptr, year());
    w.SetGuy(QStringLiteral("9"), QStringLiteral("شرکت نمونه"));
    w.show();
    EXPECT_EQ(column(w.DBGrid1), (QStringList{"1103", "2101", "2102"}));
    EXPECT_TRUE(column(w.CRDBGrid2).isEmpty());
    // The search narrows the groups by a word of their name; Delete clears it.
    type(w.Edit2, QStringLiteral("ودایع"));
    EXPECT_EQ(column(w.DBGrid1), QStringList{"2102"});
    QTest::keyClick(w.Edit2, Qt::Key_Delete);
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);

    // With the search cleared the groups are 1103, 2101, 2102 again, so row 1 is 2101, the group
    // the new code must start with.
    w.DBGrid1->setCurrentCell(1, 0);
    ASSERT_EQ(w.DBGrid1->currentRow(), 1);
    ASSERT_TRUE(w.SpeedButton1->isEnabled());
    w.SpeedButton1->click();
    ASSERT_EQ(answers.texts(), QStringList{AccountTexts::Created});
    const QString made = db::Query::scalar(year(), QStringLiteral("SELECT Acc_Code FROM "
                                                                  "Guys_Acc WHERE G_Code = '9'"))
                             .toString();
    EXPECT_TRUE(made.startsWith(QStringLiteral("2101"))) << made.toStdString();
    EXPECT_EQ(column(w.CRDBGrid2), QStringList{made});
    EXPECT_EQ(column(w.DBGrid1), (QStringList{"1103", "2102"}));

    // The answers are queued before the click because the questions come up inside it: Yes to the
    // detaching, No to removing the account as well.
    answers.answerMessage(mrYes);
    answers.answerMessage(mrNo);
    w.SpeedButton5->click();
    EXPECT_TRUE(column(w.CRDBGrid2).isEmpty());
    EXPECT_EQ(column(w.DBGrid1), (QStringList{"1103", "2101", "2102"}));
    // Only the link to the person is gone. The account itself is still in the chart, although its
    // group is offered to him again.
    EXPECT_EQ(
        count(
            QStringLiteral("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = '%1'").arg(made)),
        1);
}

TEST_P(DetailAccountsWindow, WithoutTheAccountingRightTheButtonsAreDead)
{
    app::UserAccess.F_Account = {app::TI_Create};
    TFGuyTafzil w(nullptr, year());
    EXPECT_TRUE(w.SpeedButton1->isEnabled());
    EXPECT_FALSE(w.SpeedButton5->isEnabled());
    app::UserAccess.F_Account = {};
    // The buttons get their state while the window is built, so the changed right is tried on a
    // new window and not on the first one.
    TFGuyTafzil none(nullptr, year());
    EXPECT_FALSE(none.SpeedButton1->isEnabled());
}

// Adds the personnel rights and makes sure there is a work status to choose; the reports of the
// base fixture are not used here.
class PersonnelEditor : public PersonsDialogs
{
protected:
    void SetUp() override
    {
        PersonsDialogs::SetUp();
        app::UserAccess.F_Personnel = {app::P_Create, app::P_Edit};
        // The new database may already have statuses, so a row is added only to an empty table.
        // fill() picks the combo's item 0 and needs at least one.
        if (!count(QStringLiteral("SELECT COUNT(*) FROM P_LastStatusWork")))
            year().execute(
                QStringLiteral("INSERT INTO P_LastStatusWork (LS_ID, LS_Name) VALUES (1, 'شاغل')"));
    }
    // A member that passes every check.
    static void fill(TFPersonnel_NE& d)
    {
        d.txtname->setText(QStringLiteral("کاوه صالحی"));
        // The date boxes take solar dates as text: 1370/02/03 is 23 April 1991.
        d.txtBDate->setText(QStringLiteral("1370/02/03"));
        d.txtmob->setText(QStringLiteral("09120000000"));
        d.cboLSWork->setCurrentIndex(0);
        d.txtFwDate->setText(QStringLiteral("1404/01/01"));
    }
};

TEST_P(PersonnelEditor, ChecksKeepTheDialogOpenOnTheFaultyBox)
{
    ScriptedAnswerer answers;
    TFPersonnel_NE d(nullptr, year());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("ايجاد پرسنل"));
    EXPECT_EQ(d.txtEDate->text(), DateTimeToSolarText(QDate::currentDate()));
    EXPECT_FALSE(d.btnagainLoud->isVisible());
    fill(d);
    // The landline is empty too, so now there is no phone at all. Either number is enough: further
    // down the dialog is accepted with the landline alone.
    d.txtmob->clear();
    d.btnADD->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(answers.texts().last(), PersonnelTexts::NoPhone);
    EXPECT_EQ(d.focusWidget(), d.txttell);
    // Persian digits in the dates and phones are read as digits.
    d.txttell->setText(QStringLiteral("۶۶۰۰۱۱۲۲"));
    // Tomorrow is the nearest date that must be refused. The phone has been supplied by now, so
    // this check is the one that is reached.
    d.txtBDate->setText(DateTimeToSolarText(QDate::currentDate().addDays(1)));
    d.btnADD->click();
    EXPECT_EQ(answers.texts().last(), PersonnelTexts::BirthLater);
    EXPECT_EQ(d.focusWidget(), d.txtBDate);
    d.txtBDate->setText(QStringLiteral("۱۳۷۰/۰۲/۰۳"));
    d.btnADD->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const PersonnelFields f = d.Fields();
    EXPECT_EQ(f.tel, QStringLiteral("66001122"));
    EXPECT_EQ(f.birthDate, QStringLiteral("1370/02/03"));
}

// A source kind and code tie the new member to an existing party. F5 has to drop that tie along
// with the typed boxes, or the member created afterwards would not be its own.
TEST_P(PersonnelEditor, AShareholderChosenThenF5CreatesAMemberOfItsOwn)
{
    year().execute(QStringLiteral("INSERT INTO SahamDaran (Sh_Code, Sh_Name, Sh_Mobile) VALUES "
                                  "('3', 'سهامدار یک', '09350000000')"));
    ScriptedAnswerer answers;
    TFPersonnel_NE d(nullptr, year());
    d.show();
    // What the picker would answer.
    d.PersonnelSourceKind = QStringLiteral("SAHAM");
    d.PersonnelSourceCode = QStringLiteral("3");
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_TRUE(d.PersonnelSourceKind.isEmpty());
    EXPECT_TRUE(d.txtname->text().isEmpty());
    fill(d);
    const QString code = CreatePersonnel(year(), d.Fields());
    ASSERT_FALSE(code.isEmpty()) << answers.texts().join(u'|').toStdString();
    // No account link was written, so the shareholder picked before F5 left no trace in the new
    // member.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Personnel_Acc")), 0);

    // The warehouse editor reads the choices by name: the sex and marital items as typed.
    TFPersonnel_NE e(nullptr, year());
    e.rdbgsex->items[1]->setChecked(true);
    EXPECT_EQ(e.findChild<QWidget*>(QStringLiteral("rdbgsex"))->property("itemIndex").toInt(), 1);
    // No member is loaded here: the edit argument alone turns the dialog from creating to
    // correcting.
    e.setArgs(app::PersonnelArgs{.edit = true, .choicesAt = -1});
    EXPECT_FALSE(e.creating());
}

// One member has an end of work and is inactive, the other is active with no end. The active one
// serves as the contrast for the button and later for the name check.
TEST_P(PersonnelEditor, ReactivationWithNoStartsTheWorkNowAndClearsItsEnd)
{
    year().execute(QStringLiteral(
        "INSERT INTO Personnel (P_Code, P_Name, P_EDate, P_FWDate, P_IsActice) VALUES "
        "('100001', 'بازنشسته', '2020-01-01 00:00:00', '2023-01-01 00:00:00', 0), ('100002', "
        "'فعال', '2021-01-01 00:00:00', NULL, 1)"));
    ScriptedAnswerer answers;
    {
        TFPersonnel_NE active(nullptr, year());
        ASSERT_TRUE(active.LoadPersonnel(QStringLiteral("100002")));
        active.show();
        EXPECT_FALSE(active.btnagainLoud->isVisible()) << "no end of work, nothing to re-activate";
    }
    TFPersonnel_NE d(nullptr, year());
    ASSERT_TRUE(d.LoadPersonnel(QStringLiteral("100001")));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("اصلاح پرسنل"));
    // The start date is locked when a stored member is corrected; re-activation below is what
    // changes it.
    EXPECT_FALSE(d.txtEDate->isEnabled());
    ASSERT_TRUE(d.btnagainLoud->isVisible());
    answers.answerMessage(mrCancel);
    d.btnagainLoud->click();
    EXPECT_TRUE(d.isVisible());
    // Member 100002 is the one row without an end of work. Had Cancel re-activated 100001, the
    // count would be 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Personnel WHERE P_FWDate IS NULL")), 1);
    answers.answerMessage(mrNo);
    // Two seconds of margin, so that a start time stored without its fraction of a second still
    // does not come out earlier than this.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    d.btnagainLoud->click();
    // The re-activation is already in the database when the dialog closes, so it ends as Rejected,
    // not as a correction confirmed with btnADD.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(answers.texts().last(), PersonnelTexts::Reactivated);
    db::Query q(year(), QStringLiteral("SELECT P_EDate, P_FWDate, P_IsActice FROM Personnel WHERE "
                                       "P_Code = '100001'"));
    ASSERT_TRUE(q.first());
    EXPECT_GE(q.at(0).toDateTime(), before);
    EXPECT_TRUE(q.at(1).isNull());
    EXPECT_TRUE(q.at(2).toBool());

    // A correction to another member's name is refused and the name emptied.
    TFPersonnel_NE c(nullptr, year());
    ASSERT_TRUE(c.LoadPersonnel(QStringLiteral("100002")));
    c.show();
    fill(c);
    // fill() gives a name that is free, so the name is replaced afterwards; every other box stays
    // valid and the name check is the one to refuse.
    c.txtname->setText(QStringLiteral("بازنشسته"));
    c.btnADD->click();
    EXPECT_EQ(answers.texts().last(), PersonnelTexts::NameTaken);
    EXPECT_TRUE(c.txtname->text().isEmpty());
}

// Each fixture needs its own instantiation, derived ones too: GoogleTest ties parameters to the
// suite's name, and a TEST_P suite without them does not run its tests.
TAVRIK_INSTANTIATE_DB_TEST(PersonsDialogs);
TAVRIK_INSTANTIATE_DB_TEST(DetailAccountsWindow);
TAVRIK_INSTANTIATE_DB_TEST(PersonnelEditor);

} // namespace
