// The account-party picker's F2 and F4 on its persons tab, through the persons' own editor and
// saves, on both engines: a change the procedure refuses leaves no activity row and one it
// takes leaves one; the editor never shows a stored club password and keeps it unless a new
// one is typed; a person created from the picker is granted to the users' visibility lists
// ("ALL" stays, none becomes the code, a list takes it at its end).
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "persons/ui/PickerRecords.h"
#include "persons/ui/UNGuys.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using tavrik::app::ui::TFSelectTarafHesab;
using tavrik::db::Query;
using tavrik::persons::ui::TFGuys_NE;
using tavrik::test::ScriptedAnswerer;

namespace {

class PartyRecords : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        persons::ui::InstallPickerRecords();
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
        app::ActiveYearEditable = true;
        app::Installation.IsBranch = false;
        app::ActiveUserCode = QStringLiteral("1");
        for (const char* sql : {
                 "INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) VALUES ('1103', "
                 "'Debtors', 3), ('3101', 'Creditors', 3)",
                 "INSERT INTO Guys (Guy_Code, G_Name, G_Kind, Mobile, G_RFIDCode, G_RFIDPass, "
                 "LoyaltySitePass) VALUES ('11', 'Akbar', 0, '09120000011', NULL, NULL, NULL), "
                 "('12', 'Babak', 0, '09120000012', 'C12', 'card-secret', 'site-secret')",
                 "INSERT INTO Users (User_Code, User_Name, Vi_Guys) VALUES ('1', 'all', 'ALL'), "
                 "('2', 'none', NULL), ('3', 'list', '5,6')",
             })
            Query(year(), QString::fromUtf8(sql)).exec();
    }
    void TearDown() override
    {
        app::ActiveUserCode.clear();
        app::Opt.VisUserIsActive = false;
        app::Opt.VGuysDef.clear();
        DbTest::TearDown();
    }
    int activities(int kind)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM UserActivity WHERE "
                                            "Ac_Kind = :K"),
                             {{QStringLiteral("K"), db::Value(kind)}})
            .toInt();
    }
    // The picker on the person of `code`, its F-key run with `editor` acting in the editor.
    void runOnPerson(const QString& code, Qt::Key key,
                     const std::function<void(TFGuys_NE&)>& editor)
    {
        TFSelectTarafHesab w(nullptr, year());
        w.show();
        QTest::keyClicks(w.Ed_GuysCode, code);
        ASSERT_GE(w.guysModel()->rowCount(), 1);
        QTimer::singleShot(0, [&] {
            auto* ne = qobject_cast<TFGuys_NE*>(QApplication::activeModalWidget());
            ASSERT_NE(ne, nullptr);
            editor(*ne);
        });
        QTest::keyClick(w.cxGrid1, key);
    }
};

TAVRIK_INSTANTIATE_DB_TEST(PartyRecords);

TEST_P(PartyRecords, AChangeIsLoggedOnlyWhenTakenAndNoStoredPasswordIsShown)
{
    ScriptedAnswerer answers;
    // Another person's mobile: Edit_Guys refuses (-4), nothing is logged.
    runOnPerson(QStringLiteral("12"), Qt::Key_F4, [](TFGuys_NE& ne) {
        EXPECT_EQ(ne.cx_LoyaltySitePass->text(), QString()) << "a stored password is not shown";
        EXPECT_EQ(ne.cx_RFIDPass->text(), QString());
        EXPECT_FALSE(ne.cx_LoyaltySitePass->placeholderText().isEmpty());
        ne.EdMobile->setText(QStringLiteral("09120000011"));
        ne.ConfirmClick();
    });
    EXPECT_TRUE(answers.texts().contains(
        QStringLiteral("شماره موبایل وارد شده قبلاً به شخص دیگری منتسب شده است ")));
    EXPECT_EQ(activities(2), 0);
    // A new name is taken and logged once; the passwords left empty are kept.
    runOnPerson(QStringLiteral("12"), Qt::Key_F4, [](TFGuys_NE& ne) {
        ne.EdGName->setText(QStringLiteral("Babak Two"));
        ne.ConfirmClick();
    });
    EXPECT_EQ(activities(2), 1);
    const auto stored = [this](const char* column) {
        return Query::scalar(year(), QStringLiteral("SELECT %1 FROM Guys WHERE Guy_Code = '12'")
                                         .arg(QString::fromLatin1(column)))
            .toString();
    };
    EXPECT_EQ(stored("G_Name"), u"Babak Two");
    EXPECT_EQ(stored("G_RFIDPass"), u"card-secret");
    EXPECT_EQ(stored("LoyaltySitePass"), u"site-secret");
    // A typed password replaces the stored one.
    runOnPerson(QStringLiteral("12"), Qt::Key_F4, [](TFGuys_NE& ne) {
        ne.cx_LoyaltySitePass->setText(QStringLiteral("new-site"));
        ne.ConfirmClick();
    });
    EXPECT_EQ(stored("LoyaltySitePass"), u"new-site");
    EXPECT_EQ(activities(2), 2);
}

TEST_P(PartyRecords, APersonCreatedFromThePickerIsGrantedToTheUsers)
{
    ScriptedAnswerer answers;
    app::Opt.VisUserIsActive = true;
    app::Opt.VGuysDef = QStringLiteral("A");
    app::Installation.BusinessKind = 8;
    QString code;
    runOnPerson(QStringLiteral("11"), Qt::Key_F2, [&code](TFGuys_NE& ne) {
        ne.EdGName->setText(QStringLiteral("Cyrus New"));
        ne.RzTabbedListBox1->setCurrentRow(0);
        code = ne.EdGCode->text().trimmed();
        ne.ConfirmClick();
    });
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(activities(1), 1);
    const struct
    {
        const char* user;
        QString list;
    } cases[] = {{"1", QStringLiteral("ALL")}, {"2", code}, {"3", QStringLiteral("5,6,") + code}};
    for (const auto& c : cases)
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT Vi_Guys FROM Users WHERE "
                                               "User_Code = :U"),
                                {{QStringLiteral("U"), db::Value(QString::fromLatin1(c.user))}})
                      .toString(),
                  c.list)
            << c.user;
}

// F3 on the personnel tab: without the right nothing is asked; with it the question, then the
// member goes (its own account too) and the list reads again.
TEST_P(PartyRecords, APersonnelMemberIsDeletedFromThePicker)
{
    Query(year(), QStringLiteral("INSERT INTO Personnel (P_Code, P_Name, P_IsActice) VALUES "
                                 "('100001', 'Karimi', 1)"))
        .exec();
    ScriptedAnswerer answers;
    TFSelectTarafHesab w(nullptr, year());
    w.show();
    QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(w.cxGridPersonnel->rowCount(), 1);
    w.cxGridPersonnel->setCurrentCell(0, 0);
    QTest::keyClick(w.cxGridPersonnel, Qt::Key_F3);
    EXPECT_EQ(w.cxGridPersonnel->rowCount(), 1) << "no right";
    app::UserAccess.F_Personnel = {app::P_Delete};
    answers.clear();
    answers.answerMessage(mrYes);
    QTest::keyClick(w.cxGridPersonnel, Qt::Key_F3);
    EXPECT_EQ(answers.texts(), (QStringList{QStringLiteral("مطمئن به حذف اين پرسنل هستيد؟"),
                                            QStringLiteral("پرسنل مورد نظر به درستي حذف شد")}));
    EXPECT_EQ(w.cxGridPersonnel->rowCount(), 0);
}

} // namespace
