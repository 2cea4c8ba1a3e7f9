// The account-party picker: its pages over persons, personnel and detail accounts with the
// heading, nature, search and visibility filters, and the window driven by keys, on both
// engines.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/AppGlobals.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::app::ui;
using tavrik::db::Query;

namespace {

class PartyPicker : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind, Tel, Addr, G_Credit) VALUES "
                 "('101', 'Ali Buyer', '09121111111', 0, '021-1', 'Tehran', 5000)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('102', 'Bahar "
                 "Seller', '09122222222', 1)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('103', 'Cyrus "
                 "Colleague', '09123333333', 2)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('104', 'Dara "
                 "Elsewhere', '09124444444', 0)",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('101', '1030101')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('102', '1030102')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('103', '1030103')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('104', '2010104')",
                 "INSERT INTO Personnel (P_Code, P_Name, P_FName, P_Tel) VALUES ('7', 'Karimi', "
                 "'Sara', '021-7')",
                 "INSERT INTO Personnel_Acc (Personnel_Code, Acc_Code) VALUES ('7', '1040007')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Has_Child) VALUES ('103', "
                 "'Debtors', 1)",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Has_Child) VALUES ('1039001', "
                 "'Sundry debtors', 0)",
             })
            Query(year(), QString::fromUtf8(sql)).exec();
    }
    QStringList codes(PartyPage page, const QString& heading, int filter, const QString& search,
                      const QString& visible = QString())
    {
        QStringList out;
        for (const PartyRow& r : ReadPartyRows(year(), page, heading, filter, search, visible))
            out << r.value.TH_Code;
        return out;
    }
};

TAVRIK_INSTANTIATE_DB_TEST(PartyPicker);

TEST_P(PartyPicker, PagesFollowTheHeadingNatureSearchAndVisibility)
{
    struct Case
    {
        PartyPage page;
        const char* heading;
        int filter;
        QString search;
        const char* visible;
        QStringList want;
    } cases[] = {
        {PartyPage::Persons, "", 2, {}, "", {"101", "102", "103", "104"}},
        {PartyPage::Persons, "103", 2, {}, "", {"101", "102", "103"}},
        // Buyers and sellers both take the colleague.
        {PartyPage::Persons, "103", 0, {}, "", {"101", "103"}},
        {PartyPage::Persons, "103", 1, {}, "", {"102", "103"}},
        // By code, by mobile in Persian digits, by a part of the name; wild cards are text.
        {PartyPage::Persons, "", 2, QStringLiteral("102"), "", {"102"}},
        {PartyPage::Persons, "", 2, QStringLiteral("۰۹۱۲۳۳۳۳۳۳۳"), "", {"103"}},
        {PartyPage::Persons, "", 2, QStringLiteral("Buy"), "", {"101"}},
        {PartyPage::Persons, "", 2, QStringLiteral("%"), "", {}},
        // The user's visibility list.
        {PartyPage::Persons, "", 2, {}, "101,104", {"101", "104"}},
        {PartyPage::Persons, "", 2, {}, "ALL", {"101", "102", "103", "104"}},
        {PartyPage::Personnel, "104", 0, {}, "101", {"7"}},
        {PartyPage::Personnel, "103", 2, {}, "", {}},
        {PartyPage::Personnel, "", 2, QStringLiteral("Sara"), "", {"7"}},
        // Only leaf accounts, under the heading.
        {PartyPage::Accounts, "103", 2, {}, "", {"1039001"}},
        {PartyPage::Accounts, "2", 2, {}, "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(c.page, QString::fromLatin1(c.heading), c.filter, c.search,
                        QString::fromLatin1(c.visible)),
                  c.want)
            << int(c.page) << " " << c.heading << " " << c.filter << " " << c.search.toStdString()
            << " " << c.visible;

    const QList<PartyRow> one =
        ReadPartyRows(year(), PartyPage::Persons, QString(), 2, QStringLiteral("101"), QString());
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].value.TH_SelectedKind, SK_GuyCode);
    EXPECT_EQ(one[0].value.TH_Name, QStringLiteral("Ali Buyer"));
    EXPECT_EQ(one[0].value.TH_Dem_AccCode, QStringLiteral("1030101"));
    EXPECT_EQ(one[0].value.TH_Tell, QStringLiteral("021-1"));
    EXPECT_EQ(one[0].value.TH_Addr, QStringLiteral("Tehran"));
    EXPECT_EQ(one[0].value.TH_Credit, Currency::fromRials(5000));
    const QList<PartyRow> staff =
        ReadPartyRows(year(), PartyPage::Personnel, QString(), 2, QString(), QString());
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff[0].value.TH_SelectedKind, Sk_Personnel);
    EXPECT_EQ(staff[0].value.TH_Name, QStringLiteral("Sara Karimi"));
}

// Typed search, Down into the list, Enter chooses; the class-name properties carry the choice
// too. Esc chooses nothing.
TEST_P(PartyPicker, KeysSearchChooseAndCancel)
{
    app::ViGuys.clear();
    {
        TFSelectTarafHesab w(nullptr, year());
        w.setProperty("Demand_Code_On", QStringLiteral("103"));
        w.setProperty("PartyFilter", 1);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_EQ(w.focusWidget(), w.Ed_Search);
        EXPECT_EQ(w.grid(PartyPage::Persons)->rowCount(), 2); // the seller and the colleague
        QTest::keyClicks(w.Ed_Search, QStringLiteral("Coll"));
        ASSERT_EQ(w.grid(PartyPage::Persons)->rowCount(), 1);
        QTest::keyClick(w.Ed_Search, Qt::Key_Down);
        EXPECT_EQ(w.focusWidget(), w.grid(PartyPage::Persons));
        QTest::keyClick(w.grid(PartyPage::Persons), Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        EXPECT_EQ(w.Selected_TH.TH_Code, QStringLiteral("103"));
        EXPECT_EQ(w.property("TH_Dem_AccCode").toString(), QStringLiteral("1030103"));
        EXPECT_EQ(w.property("TH_Name").toString(), QStringLiteral("Cyrus Colleague"));
    }
    {
        TFSelectTarafHesab w(nullptr, year());
        w.show();
        QTest::keyClick(w.Ed_Search, Qt::Key_Escape);
        EXPECT_EQ(w.result(), int(QDialog::Rejected));
        EXPECT_EQ(w.Selected_TH.TH_SelectedKind, SK_NonSelected);
    }
}

} // namespace
