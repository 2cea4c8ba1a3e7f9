// The issued invoice editor and its line dialog offscreen on both engines: a purchase invoice
// opened by its number, put into edit mode (a copy on the server), a line added through the
// line dialog by keyboard (three boxes of twelve, a ten percent discount), a basket added by
// its Ctrl+Shift letter, a line deleted and the editor left without saving; the issued invoice,
// the stock and the Kardex are as before and the copy is gone. A sale line changed shows the
// stock with the invoice's own quantity counted back; the number rules and the copy refusal.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/ui/NumberEdit.h"
#include "documents/Invoice.h"
#include "documents/ui/UEditBill.h"
#include "documents/ui/UHavaleErsalKala.h"
#include "documents/ui/USelectKala.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "tests/documents/WarehouseFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::documents;
using tavrik::documents::ui::TFEditBill;
using tavrik::documents::ui::TFSelectKala;
using tavrik::test::q;

namespace {

// The parse result is dereferenced without a check, so pass only literals that Currency::parse
// accepts.
Currency m(const char* s)
{
    return *Currency::parse(QString::fromLatin1(s));
}

// Fixture for the tests below, run once per database engine. It keeps copies of the process-wide
// rights and options, replaces them with a known set for the test and puts them back afterwards.
// Tests store an issued invoice with bill(), load it into a shown editor with open(), and
// afterwards compare the books with copies() and expectStockMatchesKardex().
class InvoiceWindow : public test::WarehouseDbTest
{
protected:
    // The base set-up runs first because year() is used further down. The globals are copied
    // before they are overwritten, otherwise TearDown would restore the test's own values.
    void SetUp() override
    {
        WarehouseDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        m_saved = app::UserAccess;
        m_opt = app::Opt;
        // Cleared first, so that the rights in force are exactly those given below, whatever ran
        // earlier in the process.
        app::UserAccess = {};
        for (auto* r : {&app::UserAccess.F_FO_Access, &app::UserAccess.F_KH_Access,
                        &app::UserAccess.F_BFO_Access, &app::UserAccess.F_BKH_Access})
            for (auto right : {app::FA_View, app::FA_Edit, app::FA_Del})
                r->insert(right);
        app::UserAccess.User_CanSeeKalaMojodi_InFo = true;
        app::UserAccess.User_CanSeeKalaMojodi_InKH = true;
        app::ActiveYearEditable = true;
        app::Opt.P_WithR2 = true;
        app::Opt.KindOfKalaTakhfif = 1; // percentage
        // The first test adds W1 to an invoice that already holds W1 and counts a third row, so a
        // repeated goods has to become a line of its own under this setting.
        app::Opt.SysActionOnRepeatKala = 0;
        // Together with K_PrKH = 500 set below, this makes the line dialog open with a unit price
        // of 500.
        app::Opt.Kh_DefKindKalaPrice = QStringLiteral("LI");
        // W1 comes in cartons of twelve.
        year().execute(QStringLiteral("UPDATE KalaId SET U_Code2 = (SELECT MIN(U_Code2) FROM "
                                      "Unit2), K_PrKH = 500 WHERE K_Code = 'W1'"));
        // Receives 20 of each goods. The sale test relies on the exact figure: its invoice of 20
        // brings W1 down to zero.
        document(database::GhabzType::Receipt, 8, {{"W1", "20"}, {"W2", "20"}});
    }
    // Globals go back before the base class tears down. The log name is reset here because m_dir,
    // and the log file in it, disappear when the fixture is destroyed.
    void TearDown() override
    {
        app::UserAccess = m_saved;
        app::Opt = m_opt;
        app::ActiveYearEditable = false;
        app::setErrorLogFileName(QString());
        WarehouseDbTest::TearDown();
    }
    // Stores an issued invoice in its own committed transaction, so that the editor loads it as
    // existing data. Each line is taken from warehouse 001 at a price of 1000 with a discount of
    // 100 for the whole line, not per unit. Returns the number it was given, ready for open().
    int bill(Type_EBill k, int number,
             std::initializer_list<std::pair<const char*, const char*>> ls)
    {
        db::Transaction tr(year());
        StoredBill b;
        b.number = number;
        b.date = QDateTime(QDate(2026, 12, 2), QTime(9, 0));
        b.party = QStringLiteral("1101");
        // The line is filled by position: warehouse, goods code, then quantity fourth, price sixth
        // and discount seventh. A change in the order of StoredBillLine's fields has to be
        // followed here.
        for (const auto& [code, qty] : ls)
            b.lines << StoredBillLine{QStringLiteral("001"),
                                      QString::fromLatin1(code),
                                      {},
                                      q(qty),
                                      {},
                                      m("1000"),
                                      m("100"),
                                      {},
                                      {}};
        WriteStoredBill(year(), k, b);
        tr.commit();
        return number;
    }
    // Loads through the number box as a user would, calling the change handler and the load
    // directly. Success is not checked here, since some callers pass a number that must be
    // refused; they look at the rows or the messages themselves.
    std::unique_ptr<TFEditBill> open(Type_EBill k, int number)
    {
        auto w = std::make_unique<TFEditBill>(nullptr, year(), k);
        w->show();
        w->Edit1->setText(QString::number(number));
        w->Edit1Change();
        w->LoadByNumber();
        return w;
    }
    // Checks each Inventory row against the sum of Kr_In - Kr_Out for the same warehouse and
    // goods; COALESCE makes goods without movements count as zero. For example, 20 received and 20
    // sold must leave a Mojodi of 0. EXPECT lets the loop go on, so one run names all the goods
    // that differ.
    void expectStockMatchesKardex()
    {
        db::Query s(year(), QStringLiteral("SELECT I.K_Code, I.Mojodi, (SELECT COALESCE(SUM(Kr_In "
                                           "- Kr_Out), 0) FROM Kardex K WHERE K.A_Code = I.A_Code "
                                           "AND K.K_Code = I.K_Code) AS Kr FROM Inventory I"));
        s.exec();
        while (s.next())
            EXPECT_EQ(s[u"Mojodi"].toQuantity(), s[u"Kr"].toQuantity())
                << s[u"K_Code"].toString().toStdString();
    }
    // Counts the headers of all working copies in the year, whichever editor made them, so 0 means
    // that none was left behind.
    int copies()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")).toInt();
    }
    QTemporaryDir m_dir;
    app::TAccess m_saved;
    app::TOptionValues m_opt;
};

TEST_P(InvoiceWindow, APurchaseEditedByKeyboardAndLeftWithoutSaving)
{
    // Declared before the editor, so it is destroyed after it and can still answer while the
    // window goes away.
    test::ScriptedAnswerer answers;
    const int nu = bill(Type_EBill::TEB_KH, 7, {{"W1", "2"}, {"W2", "3"}});
    year().execute(QStringLiteral("INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, "
                                  "Pos_KeyTitle, B_Takhfifable) VALUES ('1', 'سبد', 'b', 1)"));
    // The row just inserted has the highest Row_Id; the basket's goods are tied to it through
    // Pr_Row_Id.
    const qint64 basket = db::Query::scalar(year(), QStringLiteral("SELECT MAX(Row_Id) FROM "
                                                                   "Pos_Key_Redifinition"))
                              .toInt64();
    year().execute(QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price) "
                                  "VALUES (%1, 'W2', 4, 250)")
                       .arg(basket));
    // Taken once the purchase is stored, so it is the level that the abandoned edit must leave
    // untouched.
    const Quantity w1Before = stock("W1");

    auto w = open(Type_EBill::TEB_KH, nu);
    ASSERT_EQ(w->GvKala->rowCount(), 2) << answers.texts().join(u'|').toStdString();
    // 2 x 1000 + 3 x 1000 = 5000 before discounts.
    EXPECT_EQ(w->cxSumPrice->text(), RialsText(m("5000")));
    // 5000 less 100 for each of the two lines.
    EXPECT_EQ(w->cxTotPrice->text(), RialsText(m("4800")));
    EXPECT_TRUE(w->dxButton3->isEnabled());
    EXPECT_FALSE(w->editing());

    // Insert: the copy, the number box read-only, the line commands on.
    QTest::keyClick(w.get(), Qt::Key_Insert);
    ASSERT_TRUE(w->editing()) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(answers.texts().contains(BillTexts::EditStarted));
    EXPECT_TRUE(w->Edit1->isReadOnly());
    EXPECT_FALSE(w->NavNext->isEnabled());
    EXPECT_TRUE(w->SecBasket->isEnabled());
    EXPECT_EQ(copies(), 1);
    // Chosen by its code, not its position in the list; the same code must arrive in pickGoods
    // below.
    w->cxLookupAnbar->setCurrentIndex(w->cxLookupAnbar->findData(QStringLiteral("001")));

    // F2: the goods picked, the dialog by keyboard: 3, "/" for cartons, Enter, 500, Enter,
    // 10 (percent), Enter.
    w->pickGoods = [](const QString& a) {
        EXPECT_EQ(a, u"001");
        return QStringLiteral("W1");
    };
    // Counts the dialog runs. The checks inside the hook would be skipped without a word if the
    // dialog never came up.
    int shown = 0;
    // Stands in for running the dialog: it drives the keyboard itself and returns whether the line
    // was accepted, which decides if the editor adds it.
    w->runLineDialog = [&](TFSelectKala& d) {
        ++shown;
        d.show();
        // The focus checks below need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.context.EditedBill.TmpHeaderId, w->TmpNumber);
        EXPECT_TRUE(d.context.EditedBill.IsEditing);
        EXPECT_EQ(d.context.EditedBill.BillKind, 1);
        EXPECT_EQ(d.unitPrice(), m("500"));
        QTest::keyClicks(d.CxQuantity, QStringLiteral("3"));
        QTest::keyClicks(d.CxQuantity, QStringLiteral("/"));
        EXPECT_EQ(d.SKala_Packing, Packing::SP_Pack);
        QTest::keyClick(d.CxQuantity, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.CxUnitPrice);
        QTest::keyClick(d.CxUnitPrice, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.DarsadeTakhfif_OnD);
        // Selects what the box holds, so that the typed 10 replaces it and is not joined to it.
        d.DarsadeTakhfif_OnD->selectAll();
        QTest::keyClicks(d.DarsadeTakhfif_OnD, QStringLiteral("10"));
        QTest::keyClick(d.DarsadeTakhfif_OnD, Qt::Key_Return);
        return d.result() == QDialog::Accepted;
    };
    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(w->GvKala->rowCount(), 3) << answers.texts().join(u'|').toStdString();
    const BillLine added = w->lines().at(2);
    EXPECT_EQ(added.K_Code, u"W1");
    // 3 cartons of 12 give 36 units; qty2 keeps the 3 cartons as typed.
    EXPECT_EQ(added.qty, q("36"));
    EXPECT_EQ(added.qty2, q("3"));
    EXPECT_EQ(added.price, m("500"));
    // 36 x 500 = 18000 gross, ten percent of it is 1800, which leaves 16200.
    EXPECT_EQ(added.takhfif, m("1800"));
    EXPECT_EQ(added.sumPrice, m("16200"));
    EXPECT_TRUE(w->unsaved());

    // Ctrl+Shift+B: the basket "b", one count, at its price.
    QTest::keyClick(w.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(w->GvKala->rowCount(), 4) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(w->lines().at(3).K_Code, u"W2");
    EXPECT_EQ(w->lines().at(3).qty, q("4"));
    // The basket's own price of 250 is kept; its 4 units add 1000 to the gross sum.
    EXPECT_EQ(w->lines().at(3).price, m("250"));
    // 5000 + 18000 + 1000 gross, 200 + 1800 discounts.
    EXPECT_EQ(w->cxSumPrice->text(), RialsText(m("24000")));
    EXPECT_EQ(w->cxTotPrice->text(), RialsText(m("22000")));

    // F3 on the first line, Yes.
    w->GvKala->setCurrentCell(0, 6);
    // Queued before the key press, because the question is asked and answered while keyClick is
    // still running.
    answers.answerMessage(mrYes);
    QTest::keyClick(w.get(), Qt::Key_F3);
    ASSERT_EQ(w->GvKala->rowCount(), 3);
    // The W1 line is gone and W2 has moved up to the first row.
    EXPECT_EQ(w->lines().at(0).K_Code, u"W2");

    // Esc: unsaved work, No: the editor closes and the copy goes.
    answers.answerMessage(mrNo);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(copies(), 0);
    // Both queued answers were used, so both questions were really asked.
    EXPECT_EQ(answers.pending(), 0);
    // The issued invoice, the stock and the Kardex are those of before.
    ASSERT_EQ(IssuedBillLines(year(), Type_EBill::TEB_KH, nu).size(), 2);
    // The added 36 and the deleted line touched only the copy.
    EXPECT_EQ(stock("W1"), w1Before);
    expectStockMatchesKardex();
}

TEST_P(InvoiceWindow, ASaleLineShowsTheStockWithItsOwnQuantity)
{
    test::ScriptedAnswerer answers;
    const int nu = bill(Type_EBill::TEB_FO, 3, {{"W1", "20"}});
    // The sale took all 20 received, so whatever stock the dialog shows must come from the invoice
    // itself.
    ASSERT_EQ(stock("W1"), Quantity());
    auto w = open(Type_EBill::TEB_FO, nu);
    ASSERT_EQ(w->GvKala->rowCount(), 1);
    w->StartEdit();
    ASSERT_TRUE(w->editing()) << answers.texts().join(u'|').toStdString();
    w->GvKala->setCurrentCell(0, 6);
    int shown = 0;
    w->runLineDialog = [&](TFSelectKala& d) {
        ++shown;
        d.show();
        // 0 in stock plus the 20 already on this line.
        EXPECT_EQ(d.cxMojodi->text(), u"20");
        EXPECT_EQ(d.RecordId, w->lines().at(0).rowId);
        EXPECT_EQ(d.quantity(), q("20"));
        // 21 is above 0 + 20 in stock and refused; 18 passes.
        d.CxQuantity->setText(QStringLiteral("21"));
        d.AcceptLine();
        // A refusal leaves the dialog usable: the same one accepts 18 right after.
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.CxQuantity->setText(QStringLiteral("18"));
        d.AcceptLine();
        return d.result() == QDialog::Accepted;
    };
    QTest::keyClick(w.get(), Qt::Key_F4);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(answers.texts().contains(LineTexts::AboveStock))
        << answers.texts().join(u'|').toStdString();
    // The existing row was changed in place.
    EXPECT_EQ(w->lines().at(0).qty, q("18"));
    w->close();
    EXPECT_EQ(copies(), 0);
    expectStockMatchesKardex();
}

TEST_P(InvoiceWindow, NumbersRefusedAndACopyRefusedByItsVoucher)
{
    test::ScriptedAnswerer answers;
    bill(Type_EBill::TEB_FO, 4, {{"W1", "1"}});
    auto w = open(Type_EBill::TEB_FO, -1);
    EXPECT_EQ(answers.texts().last(), BillTexts::NotPositive);
    w->Edit1->setText(QStringLiteral("0"));
    w->LoadByNumber();
    EXPECT_EQ(answers.texts().last(), BillTexts::NotPositive);
    w->Edit1->setText(QStringLiteral("9"));
    w->LoadByNumber();
    // The message starts with the word for the kind of invoice, so a sale and a purchase not found
    // read differently.
    EXPECT_EQ(answers.texts().last(), BillKind(Type_EBill::TEB_FO).word + BillTexts::NotFoundTail);
    EXPECT_EQ(w->GvKala->rowCount(), 0);
    // Persian digits are typed into the number box.
    w->Edit1->clear();
    // The digit travels as the event's text with no key code of its own. The box keeps it as
    // typed, and the load that follows reads it as 4.
    QKeyEvent persian(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("۴"));
    QApplication::sendEvent(w->Edit1, &persian);
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("۴"));
    w->LoadByNumber();
    EXPECT_EQ(w->GvKala->rowCount(), 1);
    // A registered voucher: CanED_Factor refuses with its message.
    year().execute(QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, Fiexd) VALUES (77, 77, 1)"));
    // The voucher is attached in the database after the editor has loaded the invoice, so the
    // refusal has to come from a check made when editing starts.
    year().execute(QStringLiteral("UPDATE H_FO SET S_A_Num = 77 WHERE NuFO = 4"));
    w->StartEdit();
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(answers.texts().last(), BillTexts::CanEdVoucher);
    EXPECT_EQ(copies(), 0);
    // Without the edit right nothing is asked of the server.
    app::UserAccess.F_FO_Access.remove(app::FA_Edit);
    // Exactly one message may be added by the refused attempt.
    const int before = int(answers.texts().size());
    w->StartEdit();
    EXPECT_EQ(int(answers.texts().size()), before + 1);
    EXPECT_FALSE(w->editing());
    // A purchase numbered -1 is taken (and, when missing, not found).
    auto p = open(Type_EBill::TEB_KH, -1);
    // For a purchase -1 gets as far as the search and ends as not found, where the same number for
    // a sale was refused as not positive.
    EXPECT_EQ(answers.texts().last(), BillKind(Type_EBill::TEB_KH).word + BillTexts::NotFoundTail);
}

// A line of ten in two shipments: six and four fill it, one more is refused with the focus on
// the quantity; a copied note keeps its driver and car; a deleted note frees its quantity.
TEST_P(InvoiceWindow, DispatchNotesNeverExceedTheLine)
{
    test::ScriptedAnswerer answers;
    documents::ui::TFHavaleErsalKala w(nullptr, year());
    // These four values identify the invoice line that the notes belong to; the same four are
    // given to DispatchTotal at the end.
    w.TmpFactorId = 41;
    w.TmpDetailRowID = 7;
    w.Selected_ACode = QStringLiteral("001");
    w.Selected_KCode = QStringLiteral("W1");
    w.setRequested(q("10"));
    w.initFrom();
    w.show();
    // Fills all the boxes anew for each note, so that only the quantity differs between calls.
    const auto note = [&](const char* qty) {
        w.E_date->setText(QStringLiteral("1405/09/10"));
        w.edtNuBarName->setText(QStringLiteral("B-1"));
        w.E_Driver->setText(QStringLiteral("رضا"));
        w.E_CarNu->setText(QStringLiteral("12ب345"));
        w.CxQuantity->setText(QString::fromLatin1(qty));
        w.CreateNote();
    };
    note("6");
    note("4");
    ASSERT_EQ(w.Grid->rowCount(), 2) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(w.EdSelected->text(), u"10");
    note("1");
    EXPECT_EQ(w.Grid->rowCount(), 2);
    // The first message of the whole test, which also shows that the notes of 6 and 4 went through
    // without one.
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(w.focusWidget(), w.CxQuantity);
    w.Grid->setCurrentCell(0, 0);
    // The boxes are emptied first, so the driver checked after F4 can only have come from the
    // selected note.
    w.ClearItem();
    QTest::keyClick(w.Grid, Qt::Key_F4);
    EXPECT_EQ(w.E_Driver->text(), QStringLiteral("رضا"));
    answers.answerMessage(mrYes);
    w.DeleteNote();
    EXPECT_EQ(w.Grid->rowCount(), 1);
    // The deleted first row was the note of 6, which leaves 4 of 10 taken, and a new 6 fits again.
    // Had the note of 4 gone, 6 + 6 would exceed the line.
    note("6");
    EXPECT_EQ(w.Grid->rowCount(), 2);
    // Read back from the database, not from the grid: 4 + 6.
    EXPECT_EQ(DispatchTotal(year(), {41, 7, QStringLiteral("001"), QStringLiteral("W1")}), q("10"));
}

// The TEST_P bodies run only through this instantiation, which supplies the engines.
TAVRIK_INSTANTIATE_DB_TEST(InvoiceWindow);

} // namespace
