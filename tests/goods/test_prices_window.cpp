// The price windows offscreen on both engines, as their user drives them: the seven-price dialog
// by keyboard with the other prices hidden, the price list's modes (the edit bar only with list
// prices), the group panel's questions (a closed count question changes nothing) and its
// refusals shown, the marked-goods change by key, and the goods kardex opened from the price
// list with the row's goods chosen.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/ui/UMainForm.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/URepkardexKala.h"
#include "goods/ui/prices/PriceWidgets.h"
#include "goods/ui/prices/UChangePrice.h"
#include "goods/ui/prices/UEditPrice.h"
#include "goods/ui/prices/UGroupPriceChange.h"
#include "goods/ui/prices/UKalaPrices.h"
#include "goods/ui/prices/UPriceList.h"
#include "platform/db/Query.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/goods/GoodsFixture.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
using db::Query;

namespace {

// Types Persian text as key events carrying it (QTest's key clicks are for Latin keys).
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

class PriceWindows : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        app::UserAccess = app::TAccess();
        app::Opt = app::TOptionValues();
        app::ActiveUserCode.clear();
        app::ActiveYearEditable = true;
        app::Installation.BusinessKind = 8;
        app::Installation.IsBranch = false;
        test::SeedGoodsShop(year());
    }
    Currency price(const char* code, const char* column)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT %1 FROM KalaId WHERE K_Code = :K")
                                 .arg(QString::fromLatin1(column)),
                             {{QStringLiteral("K"), QString::fromLatin1(code)}})
            .toCurrency();
    }
};

TEST_P(PriceWindows, SevenPriceDialogByKeyboard)
{
    // Business kind 0: the second to fifth prices hidden; Enter on retail goes to OK.
    TFEditPrice d(nullptr, 0, 1);
    d.SetGoods(QStringLiteral("شیر"),
               {Currency::fromWhole(1000), Currency::fromWhole(2000), Currency::fromWhole(2500),
                Currency::fromWhole(2600), Currency::fromWhole(7), Currency::fromWhole(8),
                Currency::fromWhole(9)});
    d.show();
    d.activateWindow();
    (void)QTest::qWaitForWindowActive(&d);
    EXPECT_FALSE(d.PanelOthers->isVisible());
    EXPECT_TRUE(d.Percents[SlotFo]->hasFocus()); // the purchase price is not editable
    d.cxCheckBox1->click();
    d.RoundTwo->click();
    EXPECT_EQ(d.NuRound, 2);
    d.Percents[SlotFo]->setValue(15);
    QTest::keyClick(d.Percents[SlotFo], Qt::Key_Return);
    EXPECT_EQ(d.Edits[SlotFo]->text(), QStringLiteral("1,200"));
    EXPECT_TRUE(d.Edits[SlotFo]->hasFocus());
    QTest::keyClick(d.Edits[SlotFo], Qt::Key_Down);
    EXPECT_TRUE(d.Edits[SlotRe]->hasFocus());
    QTest::keyClick(d.Edits[SlotRe], Qt::Key_Return);
    EXPECT_TRUE(d.BtnOk->hasFocus());
    test::ScriptedAnswerer answers;
    QTest::keyClick(d.BtnOk, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const SevenPrices p = d.NewPrices();
    EXPECT_EQ(p[SlotKH], kKeepPrice); // unticked: the opener keeps the purchase price
    EXPECT_EQ(p[SlotFo], Currency::fromWhole(1200));
    EXPECT_EQ(p[SlotF3], Currency::fromWhole(7)); // hidden prices go back as they were
}

TEST_P(PriceWindows, PriceListEditBarOnlyWithListPrices)
{
    app::UserAccess.FR_EditInPriceList = true;
    TFPriceList w(nullptr, year());
    w.resize(1000, 700);
    w.show();
    EXPECT_TRUE(w.RbList->isChecked());
    EXPECT_TRUE(w.BtnEditPrice->isVisible());
    EXPECT_EQ(w.RowCount(), 5);
    w.RbLast->click();
    EXPECT_FALSE(w.BtnEditPrice->isVisible());
    EXPECT_LT(w.Model()->source().columnIndex(QStringLiteral("P_Fo2")), 0);
    // F4 does nothing then: no dialog, no message.
    test::ScriptedAnswerer answers;
    QTest::keyClick(w.cxGrid1, Qt::Key_F4);
    EXPECT_TRUE(answers.shown().isEmpty());
    w.RbList->click();
    EXPECT_TRUE(w.BtnEditPrice->isVisible());
    // Pictures list only goods with a picture row.
    Query(year(), QStringLiteral("INSERT INTO Kala_WebProp (K_Code) VALUES ('B')")).exec();
    w.ChPictures->setChecked(true);
    EXPECT_EQ(w.RowCount(), 1);
    w.ChPictures->setChecked(false);
    EXPECT_EQ(w.RowCount(), 5);
    // The name box filters by every word; Delete clears.
    typeText(w.EdName, QStringLiteral("چرب شیر"));
    EXPECT_EQ(w.RowCount(), 1);
    QTest::keyClick(w.EdName, Qt::Key_Delete);
    EXPECT_EQ(w.RowCount(), 5);
}

TEST_P(PriceWindows, GroupPanelQuestionsAndAnswers)
{
    TFGroupPriceChange d(nullptr, year());
    d.show();
    TGroupPriceChange* p = d.Panel;
    ASSERT_TRUE(p->isVisible());
    p->RbName->click();
    p->EdName->setText(QStringLiteral("شیر"));
    p->SpPercent->setValue(10);
    p->lstPriceKind->item(3)->setCheckState(Qt::Checked); // retail
    {
        // The count question closed (Cancel): nothing is sent, the panel stays.
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrCancel);
        p->ConfirmClick();
        EXPECT_TRUE(answers.texts().at(0).contains(QStringLiteral("2")));
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(price("A", "K_PrRe"), Currency::fromWhole(2500));
    }
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrYes).answerMessage(mrYes);
        p->ConfirmClick();
        EXPECT_EQ(answers.texts().last(), PriceTexts::ChangeDone);
        EXPECT_EQ(price("A", "K_PrRe"), Currency::fromWhole(2750));
        EXPECT_EQ(price("D", "K_PrRe"), Currency::fromWhole(2750));
        EXPECT_EQ(price("B", "K_PrRe"), Currency::fromWhole(2500));
        EXPECT_FALSE(p->isVisible());
    }
    // A section given: KI with the section's code.
    p->Open();
    p->RbGroup->click();
    p->Lookups->CbGroup->setCurrentIndex(p->Lookups->CbGroup->findData(QStringLiteral("01")));
    p->Lookups->CbSection->setCurrentIndex(p->Lookups->CbSection->findData(QStringLiteral("0102")));
    p->lstPriceKind->item(2)->setCheckState(Qt::Checked);
    const GroupPriceRequest r = p->Request();
    EXPECT_EQ(r.filterKid, QStringLiteral("KI"));
    EXPECT_EQ(r.filterValue.value_or(QString()), QStringLiteral("0102"));
    EXPECT_EQ(r.priceKind, QStringLiteral("  Fo"));
    {
        // Amount chosen and 0.
        p->RbAmount->click();
        test::ScriptedAnswerer answers;
        p->ConfirmClick();
        EXPECT_EQ(answers.texts(), QStringList{PriceTexts::NoAmount});
    }
    p->CancelClick();
}

TEST_P(PriceWindows, MarkedGoodsChangeByKey)
{
    Query(year(), QStringLiteral("UPDATE KalaId SET K_CodeUser = '' WHERE K_Code = 'C'")).exec();
    TFChangePrice w(nullptr, year());
    w.show();
    EXPECT_EQ(w.RowCount(), 5);
    // C's shown code is empty; it is still found by its key.
    for (int i = 0; i < w.RowCount(); ++i)
        if (w.Model()->codeAt(i) == u"C" || w.Model()->codeAt(i) == u"E")
            w.Model()->toggle(i);
    EXPECT_EQ(w.MarkedCodes(), (QStringList{QStringLiteral("C"), QStringLiteral("E")}));
    w.Tabs->setCurrentIndex(1);
    w.lstPriceKind->item(3)->setCheckState(Qt::Checked);
    w.Rz_Percent->setValue(10);
    w.Rounds[3]->setChecked(true);
    test::ScriptedAnswerer answers;
    answers.answerMessage(mrYes).answerMessage(mrYes);
    w.RunClick();
    EXPECT_EQ(answers.texts().last(), PriceTexts::ChangeDone);
    EXPECT_EQ(price("C", "K_PrRe"), Currency::fromWhole(3000)); // 2750 up to thousands
    EXPECT_EQ(price("E", "K_PrRe"), Currency::fromWhole(3000));
    EXPECT_EQ(price("A", "K_PrRe"), Currency::fromWhole(2500));
}

TEST_P(PriceWindows, KardexOfTheRowAsksForTheWarehouseWithTheGoodsChosen)
{
    // The program registers the documents' kardex on the company-year module's connection;
    // here the same window class is registered on the test's.
    static db::Connection* conn = nullptr;
    conn = &year();
    static const bool registered = [] {
        app::RegisterChildWindow(QStringLiteral("TFRepKardexKala"),
                                 [](QWidget* owner, const app::WindowArgs& args) {
                                     auto* w = new documents::ui::TFRepKardexKala(owner, *conn);
                                     if (const auto* a = app::ArgsOf<app::KardexArgs>(args))
                                         w->setArgs(*a);
                                     return static_cast<QWidget*>(w);
                                 });
        return true;
    }();
    (void)registered;
    const auto kardexes = [] {
        QList<documents::ui::TFRepKardexKala*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* k = qobject_cast<documents::ui::TFRepKardexKala*>(w))
                found << k;
        return found;
    };
    TFPriceList w(nullptr, year());
    w.resize(1000, 700);
    w.show();
    const int keyColumn = w.Model()->source().columnIndex(QStringLiteral("K_Code"));
    int rowOfC = -1;
    for (int i = 0; i < w.RowCount(); ++i)
        if (w.Model()->rawValue(i, keyColumn).toString() == u"C")
            rowOfC = i;
    ASSERT_GE(rowOfC, 0);
    w.cxGrid1->setCurrentIndex(w.Model()->index(rowOfC, 0));
    w.cxGrid1->setFocus();
    {
        // Without the kardex right: the message, no window.
        test::ScriptedAnswerer answers;
        QTest::keyClick(w.cxGrid1, Qt::Key_Return);
        EXPECT_EQ(answers.texts(), QStringList{PriceTexts::NoAccess});
        EXPECT_TRUE(kardexes().isEmpty());
    }
    app::UserAccess.FR_KardexKala = true;
    // The kardex asks for the warehouse with the row's goods chosen by its key (its shown code
    // is the user code); Enter in the picker takes them and the kardex computes.
    for (int round = 0; round < 2; ++round) {
        QString chosen;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* list =
                picker ? picker->findChild<QTableWidget*>(QStringLiteral("Tv_Kala")) : nullptr;
            if (!list)
                return;
            poll.stop();
            chosen = list->currentRow() >= 0 ? list->item(list->currentRow(), 0)->text()
                                             : QStringLiteral("none");
            QTest::keyClick(list, Qt::Key_Return);
        });
        poll.start(20);
        QTest::keyClick(w.cxGrid1, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 5000));
        EXPECT_EQ(chosen, QStringLiteral("C"));
        QApplication::processEvents();
        // One kardex at a time: the second replaces the first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return kardexes().size() == 1; }, 5000));
        ASSERT_EQ(kardexes().size(), 1);
        documents::ui::TFRepKardexKala* k = kardexes().first();
        EXPECT_EQ(k->kalaCode(), QStringLiteral("C"));
        EXPECT_EQ(k->anbarCode(), QStringLiteral("001"));
    }
    qDeleteAll(kardexes());
}

// A label shows its "&" as a mnemonic only with a buddy; without one the user reads "&گروه".
TEST_P(PriceWindows, FilterLabelsShowNoAmpersand)
{
    TFChangePrice change(nullptr, year());
    TFPriceList list(nullptr, year());
    TFKalaPrices prices(nullptr, year());
    for (QWidget* w : std::initializer_list<QWidget*>{&change, &list, &prices}) {
        int mnemonics = 0;
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (!l->text().contains(u'&'))
                continue;
            ++mnemonics;
            EXPECT_NE(l->buddy(), nullptr)
                << qPrintable(w->objectName()) << " " << qPrintable(l->text());
        }
        EXPECT_GE(mnemonics, 3) << qPrintable(w->objectName());
    }
}

TAVRIK_INSTANTIATE_DB_TEST(PriceWindows);

} // namespace
