// The units window offscreen: the name search keeps the units whose name holds the text in
// any letter case and empties the list for a text no name holds; on a branch the writes are
// off and their keys do nothing.
#include "app/Access.h"
#include "common/Dialogs.h"
#include "goods/ui/master/Uunit.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods::ui;

namespace {

class UnitsWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES "
                                      "(1, 'Box', 0), (2, 'small BOX', 0), (3, 'کیلوگرم', 1), "
                                      "(4, 'گرم', 1)"));
    }
    void TearDown() override
    {
        app::Installation.IsBranch = false;
        DbTest::TearDown();
    }
    QStringList names(TFunit& w)
    {
        QStringList out;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            out << w.model()->rawValue(r, 2).toString();
        return out;
    }
};

} // namespace

TEST_P(UnitsWindow, TheSearchKeepsNamesHoldingTheTextInAnyCase)
{
    TFunit w(nullptr, year());
    w.show();
    EXPECT_EQ(w.model()->rowCount(), 4);
    struct Case
    {
        QString typed;
        QStringList kept;
    } cases[] = {
        {QStringLiteral("box"), {QStringLiteral("Box"), QStringLiteral("small BOX")}},
        {QStringLiteral("OX"), {QStringLiteral("Box"), QStringLiteral("small BOX")}},
        {QStringLiteral("گرم"), {QStringLiteral("کیلوگرم"), QStringLiteral("گرم")}},
        {QStringLiteral("لیتر"), {}},
        {QStringLiteral("  "),
         {QStringLiteral("Box"), QStringLiteral("small BOX"), QStringLiteral("کیلوگرم"),
          QStringLiteral("گرم")}},
    };
    for (const Case& c : cases) {
        w.cxTextEdit1->setText(c.typed);
        EXPECT_EQ(names(w), c.kept) << c.typed.toStdString();
    }
    // Delete in the search box empties it and the filter.
    w.cxTextEdit1->setText(QStringLiteral("box"));
    QTest::keyClick(w.cxTextEdit1, Qt::Key_Delete);
    EXPECT_TRUE(w.cxTextEdit1->text().isEmpty());
    EXPECT_EQ(w.model()->rowCount(), 4);
}

TEST_P(UnitsWindow, OnABranchOnlySearchingRemains)
{
    app::Installation.IsBranch = true;
    app::UserAccess.F_Unit = {app::TI_Create, app::TI_Edit, app::TI_Delete};
    TFunit w(nullptr, year());
    w.show();
    for (QPushButton* b : {w.Btn_New, w.Btn_Edit, w.Btn_Delete})
        EXPECT_FALSE(b->isEnabled());
    test::ScriptedAnswerer answers;
    for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
        QTest::keyClick(w.cxGrid1, k);
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_TRUE(w.isVisible());
    app::UserAccess = {};
}

TAVRIK_INSTANTIATE_DB_TEST(UnitsWindow);
