// The property value window offscreen: the search keeps values holding the text anywhere,
// choosing from an empty list says so and stays, and a new value typed with blanks keeps them
// through the window's own entry panel.
#include "common/Dialogs.h"
#include "goods/ui/master/UKalaProperty.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QLineEdit>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;

namespace {

class PropertyWindow : public test::DbTest
{
};

} // namespace

TEST_P(PropertyWindow, SearchChooseAndAdd)
{
    year().execute(QStringLiteral("INSERT INTO Kala_Prop2 (KPr2_ID, KPr_Name) VALUES "
                                  "(1, 'نشر نی'), (2, 'نشر مرکز'), (3, 'ققنوس')"));
    TFKalaProperty w(nullptr, year());
    w.KalaProperty_Type = master::KalaPropertyType::KPT2;
    w.show();
    EXPECT_EQ(w.model()->rowCount(), 3);
    w.Ed_Search->setText(QStringLiteral("مرک"));
    ASSERT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(w.selectedId(), 2);

    test::ScriptedAnswerer answers;
    w.Ed_Search->setText(QStringLiteral("هیچ"));
    EXPECT_EQ(w.model()->rowCount(), 0);
    w.SelectClick();
    EXPECT_EQ(answers.texts(), QStringList{master::PropertyTexts::NothingPicked});
    EXPECT_TRUE(w.isVisible());

    // F2 clears the search; the entry keeps what was typed, blanks included.
    QTest::keyClick(w.Ed_Search, Qt::Key_F2);
    EXPECT_TRUE(w.Ed_Search->text().isEmpty());
    ASSERT_TRUE(w.Panel_Entry->isVisible());
    w.Ed_Name->setText(QStringLiteral(" چشمه "));
    QTest::keyClick(w.Ed_Name, Qt::Key_Return);
    EXPECT_FALSE(w.Panel_Entry->isVisible());
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT KPr_Name FROM Kala_Prop2 WHERE "
                                                       "KPr2_ID = 4"))
                  .toString(),
              QStringLiteral(" چشمه "));
    EXPECT_EQ(w.selectedId(), 4);
    QTest::keyClick(w.cxGrid1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.result(), int(mrOk));
}

TAVRIK_INSTANTIATE_DB_TEST(PropertyWindow);
