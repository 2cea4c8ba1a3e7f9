// The models window of one goods item offscreen: several selected models are assigned with one
// call each and one closing message, a failing row telling its own; a model that has colours
// on the goods item is taken away only after Yes; the buttons follow the lists; the new-model
// dialog is filled by keyboard alone (an arrow key in the maker box does not move on); without a
// goods item the window searches the goods and follows the one under the cursor.
#include "common/Dialogs.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/master/UKala_Model.h"
#include "goods/ui/master/UModel_NE.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
namespace MWT = master::ModelTexts;

namespace {

class ModelsWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'م')"));
        year().execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES "
                                      "('10000001', 'پوشینه'), ('10000002', 'دیگر')"));
        year().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, M_Code) VALUES "
                                      "('K1', 'پیراهن', '10000001')"));
        year().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES "
                                      "('001', 'K1')"));
        // Four models of the maker (one with colours) and one of another maker.
        year().execute(QStringLiteral(
            "INSERT INTO Model (M_Code, M_Name, Has_Color, Maker_Code) VALUES "
            "('1', 'الف', 1, '10000001'), ('2', 'ب', 0, '10000001'), ('3', 'پ', 0, '10000001'), "
            "('4', 'ت', 0, '10000001'), ('9', 'دیگری', 0, '10000002')"));
        year().execute(QStringLiteral("INSERT INTO Color (C_Code, C_Name) VALUES ('1', 'قرمز')"));
    }
    std::unique_ptr<TFKala_Model> open()
    {
        auto w = std::make_unique<TFKala_Model>(nullptr, year());
        w->Selected_KCode = QStringLiteral("K1");
        w->Sazandeh_Code = QStringLiteral("10000001");
        w->show();
        return w;
    }
    QStringList assigned()
    {
        db::Query q(year(), QStringLiteral("SELECT DISTINCT M_Code FROM Model_Inventory WHERE "
                                           "K_Code = 'K1' ORDER BY M_Code"));
        q.exec();
        QStringList out;
        while (q.next())
            out << q.at(0).toString();
        return out;
    }
    void selectRows(tavrik::ui::GridView* g, std::initializer_list<int> rows)
    {
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_P(ModelsWindow, ThreeSelectedModelsGiveThreeCallsAndOneMessage)
{
    auto w = open();
    ASSERT_EQ(w->freeModels()->rowCount(), 4); // the other maker's model is not offered
    EXPECT_TRUE(w->Btn_Assign->isEnabled());
    EXPECT_FALSE(w->Btn_Remove->isEnabled());
    // The third selected model goes away before the window assigns: its row fails alone.
    selectRows(w->Grid_Free, {0, 1, 2});
    QStringList expected = w->selectedCodes(w->Grid_Free);
    ASSERT_EQ(expected.size(), 3);
    const QString gone = expected.takeLast();
    year().execute(QStringLiteral("DELETE FROM Model WHERE M_Code = '%1'").arg(gone));
    test::ScriptedAnswerer answers;
    w->AssignClick();
    EXPECT_EQ(answers.texts(), (QStringList{MWT::WrongModel, MWT::ManyAssigned}));
    expected.sort();
    EXPECT_EQ(assigned(), expected);
    EXPECT_EQ(w->assignedModels()->rowCount(), 2);
    EXPECT_TRUE(w->Btn_Remove->isEnabled());

    // One model alone: its own message.
    answers.clear();
    w->Grid_Free->setCurrentIndex(w->freeModels()->index(0, 1));
    selectRows(w->Grid_Free, {0});
    w->AssignClick();
    EXPECT_EQ(answers.texts(), QStringList{MWT::OneAssigned});
}

TEST_P(ModelsWindow, AModelWithColoursIsTakenAwayOnlyAfterYes)
{
    ASSERT_TRUE(master::AssignModel(year(), QStringLiteral("K1"), QStringLiteral("1"), {}).done());
    ASSERT_TRUE(master::AssignColour(year(), QStringLiteral("1"), QStringLiteral("1"), {}).done());
    auto w = open();
    ASSERT_EQ(w->assignedModels()->rowCount(), 1);
    w->Grid_Assigned->setCurrentIndex(w->assignedModels()->index(0, 1));

    test::ScriptedAnswerer answers;
    answers.answerMessage(mrNo);
    QTest::keyClick(w->Grid_Assigned, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(answers.texts(), QStringList{MWT::HasColours});
    EXPECT_EQ(assigned(), QStringList{QStringLiteral("1")});

    answers.clear();
    answers.answerMessage(mrYes);
    QTest::keyClick(w->Grid_Assigned, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(answers.texts(), (QStringList{MWT::HasColours, MWT::OneRemoved}));
    EXPECT_TRUE(assigned().isEmpty());
    EXPECT_EQ(master::ModelColourRows(year(), QStringLiteral("K1"), QStringLiteral("1")), 0);
    EXPECT_FALSE(w->Btn_Remove->isEnabled());
}

TEST_P(ModelsWindow, AMakerWithNoOtherModelsOffersNothing)
{
    year().execute(QStringLiteral("UPDATE KalaId SET M_Code = '10000002'"));
    ASSERT_TRUE(master::AssignModel(year(), QStringLiteral("K1"), QStringLiteral("9"), {}).done());
    auto w = std::make_unique<TFKala_Model>(nullptr, year());
    w->Selected_KCode = QStringLiteral("K1");
    w->Sazandeh_Code = QStringLiteral("10000002");
    w->show();
    EXPECT_EQ(w->freeModels()->rowCount(), 0);
    EXPECT_FALSE(w->Btn_Assign->isEnabled());
    EXPECT_FALSE(w->Btn_AssignAll->isEnabled());
    EXPECT_EQ(w->assignedModels()->rowCount(), 1);
}

// Without a goods item given, the window lists the goods that have a maker and works on the one
// under the cursor: the name box narrows the list, Enter goes to the list and on to the
// models, whose lists follow the goods.
TEST_P(ModelsWindow, TheAllGoodsModeWorksOnTheGoodsUnderTheCursor)
{
    year().execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, M_Code) VALUES ('K2', "
                                  "'کفش', '10000002'), ('K3', 'کلاه', NULL)"));
    year().execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', 'K2')"));
    TFKala_Model w(nullptr, year());
    w.KM_FormOption = KM_ShowAllKala;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.Pnl_Kala->isVisible());
    ASSERT_EQ(w.goods()->rowCount(), 2); // K3 has no maker
    EXPECT_EQ(w.focusWidget(), w.Ed_KName);

    w.Ed_KName->setText(QStringLiteral("کف")); // as typed
    ASSERT_EQ(w.goods()->rowCount(), 1);
    EXPECT_EQ(w.Selected_KCode, QStringLiteral("K2"));
    EXPECT_EQ(w.Sazandeh_Code, QStringLiteral("10000002"));
    EXPECT_EQ(w.Lbl_KName->text(), QStringLiteral("کفش"));
    ASSERT_EQ(w.freeModels()->rowCount(), 1); // the other maker's only model
    QTest::keyClick(w.Ed_KName, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.Grid_Kala);
    QTest::keyClick(w.Grid_Kala, Qt::Key_Return);
    ASSERT_EQ(w.focusWidget(), w.Grid_Free);
    test::ScriptedAnswerer answers;
    QTest::keyClick(w.Grid_Free, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(answers.texts(), QStringList{MWT::OneAssigned});
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT M_Code FROM Model_Inventory WHERE "
                                                       "K_Code = 'K2'"))
                  .toString(),
              QStringLiteral("9"));

    // Delete in the box shows every goods item again; the code box narrows to the other one.
    QTest::keyClick(w.Ed_KName, Qt::Key_Delete);
    EXPECT_EQ(w.goods()->rowCount(), 2);
    QTest::keyClicks(w.Ed_KCode, QStringLiteral("k1"));
    ASSERT_EQ(w.goods()->rowCount(), 1);
    EXPECT_EQ(w.Selected_KCode, QStringLiteral("K1"));
    EXPECT_EQ(w.freeModels()->rowCount(), 4);
    EXPECT_EQ(w.assignedModels()->rowCount(), 0);
    // A text no goods item holds leaves no goods to work on: nothing to assign.
    QTest::keyClicks(w.Ed_KCode, QStringLiteral("x"));
    EXPECT_EQ(w.goods()->rowCount(), 0);
    EXPECT_TRUE(w.Selected_KCode.isEmpty());
    EXPECT_FALSE(w.Btn_Assign->isEnabled());
}

TAVRIK_INSTANTIATE_DB_TEST(ModelsWindow);

TEST_P(ModelsWindow, TheModelDialogIsFilledByKeyboard)
{
    TFModel_NE d(nullptr, year());
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.LookupSazandeh));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(d.makerCode(), QStringLiteral("10000002")); // makers in name order
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.Edit1));
    QTest::keyClicks(d.Edit1, QStringLiteral("Stripe9"));
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.RB_No));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(d.RB_Yes->isChecked());
    EXPECT_EQ(d.Label6->text(), QStringLiteral("10000002"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.cxTextEdit1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d.Btn_Ok));
}
