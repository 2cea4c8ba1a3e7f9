// The warehouse document editor and its line dialog offscreen on both engines: an issue is
// loaded, copied, its line changed through the line dialog and saved under its number; a
// correction refused for short stock opens the shortage list of its kind and keeps the window
// editing; the direct "dispatched completely" update is refused without the edit right and the
// box goes back; the line dialog refuses serials that do not add up and, left on a new line,
// deletes the models chosen for it.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "documents/ui/TrackingDialog.h"
#include "documents/ui/UEditGhabzAnbar.h"
#include "documents/ui/USelectKalaToGhabz.h"
#include "platform/station/ErrorLog.h"
#include "tests/documents/WarehouseFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::documents;
using database::GhabzType;
using tavrik::documents::ui::TFEditGhabzAnbar;
using tavrik::documents::ui::TFSelectKalaToGhabz;
using tavrik::documents::ui::TrackingDialog;

namespace {

// Fixture that puts a small warehouse in a known state and drives the editor window without a
// user. SetUp grants the issue and receipt rights and books a receipt of 10 and an issue of 4 of
// W1, which leaves 6 in stock. Tests load a document through open(), then replace the window's
// dialog hooks (runLineDialog, runPartyPicker, showShortageList) with lambdas that fill in or
// record what a user would see. Rights, options and the log file name are process-wide, so a test
// that changes them must not leave them changed for the next.
class WarehouseWindow : public test::WarehouseDbTest
{
protected:
    // The base SetUp comes first because the inserts and documents below go through year(). Rights
    // start from an empty set, so a test can take one away and know that nothing else grants it.
    void SetUp() override
    {
        WarehouseDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        m_saved = app::UserAccess;
        app::UserAccess = {};
        for (auto* r : {&app::UserAccess.F_HavalehAnbar, &app::UserAccess.F_ResidAnbar})
            for (auto right : {app::FA_View, app::FA_Edit, app::FA_Del})
                r->insert(right);
        app::ActiveYearEditable = true;
        // The account that the party picker test chooses and expects to find on the saved slip.
        year().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                      "Has_Child) VALUES ('1101', 'صندوق', 4, 0)"));
        // The receipt goes in before the issue so that there is stock to issue from: 10 - 4 = 6.
        document(GhabzType::Receipt, 8, {{"W1", "10"}});
        issue = document(GhabzType::Issue, 7, {{"W1", "4"}});
    }
    // Globals go back before the base fixture is torn down, and the log name is cleared while
    // m_dir still exists, since the folder is deleted with the fixture object.
    void TearDown() override
    {
        app::UserAccess = m_saved;
        app::ActiveYearEditable = false;
        app::setErrorLogFileName(QString());
        WarehouseDbTest::TearDown();
    }
    // Calls the number box's key handler directly, so loading does not depend on focus or key
    // events. The returned pointer owns the parentless window. Tests still read it after a save
    // has closed it, so closing must hide the window and not delete it.
    std::unique_ptr<TFEditGhabzAnbar> open(SlipKind k, int number)
    {
        auto w = std::make_unique<TFEditGhabzAnbar>(nullptr, year(), k);
        w->show();
        w->EdGhabzNu->setText(QString::number(number));
        w->EdGhabzNuKeyDown();
        return w;
    }
    // Changes the current line's quantity in the line dialog.
    static std::function<int(TFSelectKalaToGhabz&)> typeQuantity(const char* qty)
    {
        // The lambda keeps the bare pointer, not the text, so qty must outlive the hook; string
        // literals do. The dialog is shown without exec(), and the returned result tells
        // ChangeCurrentLine whether the line was accepted.
        return [qty](TFSelectKalaToGhabz& d) {
            d.show();
            d.CxQty->setText(QString::fromUtf8(qty));
            d.ValidateLineDialog();
            return d.result();
        };
    }
    // Number of the issue document made in SetUp, not its row id; open() and LoadSlip take it.
    int issue = 0;
    QTemporaryDir m_dir;
    app::TAccess m_saved;
};

TEST_P(WarehouseWindow, AnIssueLineChangedAndSavedUnderItsNumber)
{
    test::ScriptedAnswerer answers;
    auto w = open(app::ED_Havaleh_Kala, issue);
    ASSERT_EQ(w->TvKala->rowCount(), 1);
    EXPECT_TRUE(w->BtnEslah->isEnabled());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    w->BtnEslahClick();
    // A positive id means that the working copy exists. The rest of the test edits that copy, so a
    // refused correction stops here and prints the messages shown.
    ASSERT_GT(w->TmpGhabzID, 0) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(w->EdGhabzNu->isReadOnly());
    w->TvKala->setCurrentCell(0, 6);
    // 4 on the line and 6 in stock: 9 is within 6 + 4, 11 is not.
    int shown = 0;
    w->runLineDialog = [&shown](TFSelectKalaToGhabz& d) {
        ++shown;
        d.show();
        EXPECT_EQ(d.CxQty->text(), u"4");
        // 11 in Persian digits. Being refused by the stock rule, and not as unreadable input,
        // shows that the box reads them as a number.
        d.CxQty->setText(QStringLiteral("۱۱"));
        d.ValidateLineDialog();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.CxQty->setText(QStringLiteral("9"));
        d.ValidateLineDialog();
        return d.result();
    };
    w->ChangeCurrentLine();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(answers.texts().contains(StockRuleText));
    EXPECT_TRUE(w->BtnSave->isEnabled());
    EXPECT_EQ(w->TvKala->item(0, 6)->text(), u"9");
    w->SaveSlipCorrection(false);
    EXPECT_EQ(answers.texts().last(), SlipTexts::Saved(issue));
    EXPECT_FALSE(w->isVisible());
    // Read back from the database, since the window's table could show 9 without anything having
    // been stored.
    const auto h = LoadSlip(year(), app::ED_Havaleh_Kala, issue);
    ASSERT_TRUE(h);
    EXPECT_EQ(StoredSlipLines(year(), app::ED_Havaleh_Kala, h->id).at(0).qty, test::q("9"));
    // The receipt of 10 less the corrected issue of 9.
    EXPECT_EQ(stock("W1"), test::q("1"));
}

// The dimension boxes open with "0.000"; each one Enter reaches has its text selected, so what
// is typed replaces it: 2 x 3 x 4 pieces make 24.
TEST_P(WarehouseWindow, DimensionsTypedWithEnterReplaceTheBoxesValues)
{
    test::ScriptedAnswerer answers;
    TFSelectKalaToGhabz d(nullptr, year());
    d.KalaHasDimension = true;
    d.businessKind = 4;
    d.pointFlag = true;
    d.Anbar_Code = QStringLiteral("W1");
    d.SelectedGhabzKind = documents::TSelectedGhabzKind::ToResid;
    d.setValues({}, {}, {}, {});
    d.show();
    // Keyboard focus belongs to the active window; without this wait QApplication::focusWidget()
    // could still be null when the typing starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ASSERT_EQ(d.CxWidth->text(), u"0.000");
    d.CxWidth->setFocus(Qt::BacktabFocusReason);
    for (const char* typed : {"2", "3", "4"}) {
        // Keys go to whichever widget has focus, not to a named box, so the loop also proves that
        // Return moves on to the next box. If Return stayed put, 3 would land in the first box.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The number typed into CxWidth comes back from length(); the second and third boxes feed
    // width() and count().
    EXPECT_EQ(d.length(), test::q("2"));
    EXPECT_EQ(d.width(), test::q("3"));
    EXPECT_EQ(d.count(), test::q("4"));
    EXPECT_EQ(d.quantity(), test::q("24"));
    EXPECT_EQ(QApplication::focusWidget(), d.CxQty);
    // A click puts the cursor where it lands and selects nothing.
    d.CxHeight->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(d.CxHeight->hasSelectedText());
    // Setting focus on a widget that already has it sends no new focus event, so the box must lose
    // focus before another reason can be tried.
    d.CxHeight->clearFocus();
    d.CxHeight->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(d.CxHeight->selectedText(), d.CxHeight->text());
}

TEST_P(WarehouseWindow, CtrlF2OpensTheWarehouseListOnlyWhileEditing)
{
    test::ScriptedAnswerer answers;
    auto w = open(app::ED_Havaleh_Kala, issue);
    w->show();
    QTest::keyClick(w.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(w->cxLookupAnbar->view()->isVisible());
    w->BtnEslahClick();
    ASSERT_GT(w->TmpGhabzID, 0) << answers.texts().join(u'|').toStdString();
    QTest::keyClick(w.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(w->cxLookupAnbar->view()->isVisible());
    // Asks the window for its own focus child, which does not depend on the window being active.
    EXPECT_EQ(w->focusWidget(), w->cxLookupAnbar);
    w->cxLookupAnbar->hidePopup();
}

TEST_P(WarehouseWindow, ACorrectionShortOfStockOpensItsShortageListAndKeepsEditing)
{
    // A second receipt raises the stock to 10 + 2 - 4 = 8. Cutting the first receipt to 1 would
    // leave 1 + 2 - 4 = -1, which is short; cutting it to 5 leaves 3.
    const int receipt = test::WarehouseDbTest::document(GhabzType::Receipt, 8, {{"W1", "2"}});
    (void)receipt;
    test::ScriptedAnswerer answers;
    auto w = open(app::ED_Resid_Kala, 1); // the receipt of 10; 4 are issued
    w->BtnEslahClick();
    ASSERT_GT(w->TmpGhabzID, 0);
    w->TvKala->setCurrentCell(0, 6);
    w->runLineDialog = typeQuantity("1");
    w->ChangeCurrentLine();
    QString kind, function;
    qint64 id = 0;
    int number = 0;
    // Stands in for the shortage list and records its arguments, so the test can check which list
    // would open and for which document.
    w->showShortageList = [&](const QString& k, qint64 i, const QString& f, int n) {
        kind = k;
        id = i;
        function = f;
        number = n;
    };
    // The answer is scripted before the save, which asks its question while it runs.
    answers.answerMessage(mrYes);
    w->SaveSlipCorrection(false);
    EXPECT_EQ(kind, u"LK_OnCorrection");
    // The list is opened for the working copy, whose quantities cause the shortage, not for the
    // stored slip.
    EXPECT_EQ(id, w->TmpGhabzID);
    EXPECT_EQ(function, u"LessK_OC_R");
    EXPECT_EQ(number, w->FID);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->BtnSave->isEnabled()) << "the copy stays for another try";
    // The refused save left the stored receipt at 10, so the stock is still 10 + 2 - 4.
    EXPECT_EQ(stock("W1"), test::q("8"));
    // Another quantity is accepted.
    w->runLineDialog = typeQuantity("5");
    w->ChangeCurrentLine();
    ASSERT_EQ(CopySlipLines(year(), w->TmpGhabzID).at(0).qty, test::q("5"));
    w->SaveSlipCorrection(false);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stock("W1"), test::q("3"));
}

TEST_P(WarehouseWindow, DispatchedCompletelyNeedsTheEditRight)
{
    test::ScriptedAnswerer answers;
    app::UserAccess.F_HavalehAnbar.remove(app::FA_Edit);
    auto w = open(app::ED_Havaleh_Kala, issue);
    ASSERT_TRUE(w->cxCheckBox1->isEnabled());
    w->cxCheckBox1->click();
    EXPECT_EQ(answers.texts().last(), SlipTexts::NoRight);
    EXPECT_FALSE(w->cxCheckBox1->isChecked());
    // Loaded afresh, to show that the refused click wrote nothing as well as resetting the box.
    EXPECT_FALSE(LoadSlip(year(), app::ED_Havaleh_Kala, issue)->ersalKamel);
    // The right comes back while the window stays open, and the next click succeeds: the right is
    // read at the click, not when the editor opens.
    app::UserAccess.F_HavalehAnbar.insert(app::FA_Edit);
    w->cxCheckBox1->click();
    EXPECT_TRUE(LoadSlip(year(), app::ED_Havaleh_Kala, issue)->ersalKamel);
}

TEST_P(WarehouseWindow, TheLineDialogChecksTrackingAndCleansUpANewLine)
{
    test::ScriptedAnswerer answers;
    // The copy is made directly, without an editor window, because the line dialog needs just its
    // id. The rows below use line row 0, which stands for a new line not yet on the copy.
    const qint64 tmp = CreateSlipCopy(year(), app::ED_Resid_Kala, 1);
    ASSERT_GT(tmp, 0);
    // Four serials asked, three entered: OK refuses with the serial message and opens serials.
    for (int n = 1; n <= 3; ++n)
        year().execute(QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, "
                                      "A_Code, K_Code, SerialNu, Val, Qty) VALUES (%1, 0, '001', "
                                      "'W1', 'S%2', 'S%2', 1)")
                           .arg(tmp)
                           .arg(n));
    year().execute(QStringLiteral("INSERT INTO Tmp_Model (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                  "K_Code, M_Code, Val, Qty) VALUES (%1, 0, '001', 'W1', 'M1', "
                                  "'M1', 4)")
                       .arg(tmp));
    TFSelectKalaToGhabz d(nullptr, year());
    d.SelectedGhabzKind = TSelectedGhabzKind::ToResid;
    d.context.S_F_K = SF_kind::SF_KH;
    d.TmpGhabzId = tmp;
    d.Anbar_Code = QStringLiteral("001");
    d.SelectedKalaCode = QStringLiteral("W1");
    d.serialBar = true;
    d.modelBar = true;
    QStringList opened;
    // Records which tracking dialog was asked for and accepts it without touching any rows, so the
    // sums checked are those inserted above: 3 serials and a model quantity of 4.
    d.runTracking = [&opened](TrackingDialog& t) {
        opened << t.metaObject()->className();
        return int(QDialog::Accepted);
    };
    d.show();
    // The quantity is set before tracking is checked, as both sums are measured against it: the
    // model's 4 matches, the serials' 1 + 1 + 1 = 3 does not.
    d.CxQty->setText(QStringLiteral("4"));
    EXPECT_FALSE(d.Correct_Selected_Serial);
    d.OpenTracking(0); // the models add up to 4
    EXPECT_TRUE(d.Correct_Selected_Model);
    d.ValidateLineDialog();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(answers.texts().last(), SerialsWrong);
    // The first entry is the model dialog from OpenTracking(0), the second the serial dialog that
    // validation opened by itself. The class name carries its namespace, hence endsWith.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.last().endsWith(QStringLiteral("TFFactorSerial")));
    // Left: the rows chosen for the new line go.
    d.BtnCancel->click();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM Tmp_Model WHERE TmpHeader_id = %1").arg(tmp)),
        0);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = %1").arg(tmp)),
        0);
}

TEST_P(WarehouseWindow, PolicyNReopensTheLineOfAGoodsTypedAgain)
{
    test::ScriptedAnswerer answers;
    const int saved = app::Opt.SysActionOnRepeatKala;
    app::Opt.SysActionOnRepeatKala = 1; // 'N'
    auto w = open(app::ED_Resid_Kala, 1);
    w->BtnEslahClick();
    ASSERT_GT(w->TmpGhabzID, 0);
    // No warehouse chosen: the goods entry asks for one first.
    w->cxLookupAnbar->setCurrentIndex(0);
    w->EdSearchKala->setText(QStringLiteral("W2"));
    w->EnterGoodsCode();
    EXPECT_EQ(answers.texts().last(), SlipTexts::NoWarehouse);
    w->cxLookupAnbar->setCurrentIndex(w->cxLookupAnbar->findData(QStringLiteral("001")));
    QStringList shownQty;
    // Notes the quantity each dialog opens with before typing 6, which tells a new line from a
    // reopened one.
    w->runLineDialog = [&shownQty](TFSelectKalaToGhabz& d) {
        d.show();
        shownQty << d.CxQty->text();
        d.CxQty->setText(QStringLiteral("6"));
        d.ValidateLineDialog();
        return d.result();
    };
    for (const char* code : {"W2", "W1"}) {
        w->EdSearchKala->setText(QString::fromLatin1(code));
        w->EnterGoodsCode();
    }
    // W2 is new; W1 is on the copy: the message, then its dialog with the line's quantity.
    EXPECT_EQ(shownQty, (QStringList{QStringLiteral("0"), QStringLiteral("10")}));
    EXPECT_TRUE(answers.texts().contains(SlipTexts::RepeatRefused));
    const QList<SlipLine> lines = CopySlipLines(year(), w->TmpGhabzID);
    // The receipt's own W1 line plus the new W2. Retyping W1 added no third line, and its 10 was
    // replaced by 6, not raised to 16.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).K_Code, u"W1");
    EXPECT_EQ(lines.at(0).qty, test::q("6"));
    EXPECT_EQ(lines.at(1).K_Code, u"W2");
    EXPECT_EQ(lines.at(1).qty, test::q("6"));
    app::Opt.SysActionOnRepeatKala = saved;
}

TEST_P(WarehouseWindow, ASaveWithoutAPartyAsksForOneThroughThePicker)
{
    // Cleared before the window opens, because the editor takes the party from the stored slip
    // when it loads.
    year().execute(QStringLiteral("UPDATE H_Ghabz SET Taraf_AccCode = NULL"));
    test::ScriptedAnswerer answers;
    auto w = open(app::ED_Havaleh_Kala, issue);
    EXPECT_FALSE(w->SpeedButton4->isEnabled()) << "no party, no note button";
    w->BtnEslahClick();
    w->TvKala->setCurrentCell(0, 6);
    // Changes the quantity from 4 to 2 so that there is a correction to save.
    w->runLineDialog = typeQuantity("2");
    w->ChangeCurrentLine();
    int picked = 0;
    // Fills in the choice as the picker would and returns true for a party chosen.
    w->runPartyPicker = [&picked](app::ui::TFSelectTarafHesab& p) {
        ++picked;
        EXPECT_TRUE(p.RzRadioGroup1[0]->isChecked()) << "an issue goes to a buyer";
        p.Selected_TH.TH_SelectedKind = app::ui::SK_GuyCode;
        p.Selected_TH.TH_Dem_AccCode = QStringLiteral("1101");
        p.Selected_TH.TH_Name = QStringLiteral("صندوق");
        return true;
    };
    // The first save stops at the missing party and puts the picked account in the window without
    // closing it; the second save stores it.
    w->SaveSlipCorrection(false);
    EXPECT_EQ(picked, 1);
    EXPECT_TRUE(answers.texts().contains(SlipTexts::NoParty));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Label27->text(), u"1101");
    w->SaveSlipCorrection(false);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(LoadSlip(year(), app::ED_Havaleh_Kala, issue)->partyAcc, u"1101");
}

TEST_P(WarehouseWindow, AnOpenerBringsAnEditorWithUnsavedChangesForwardAndNeverFreesIt)
{
    test::ScriptedAnswerer answers;
    auto w = open(app::ED_Havaleh_Kala, issue);
    w->BtnEslahClick();
    w->TvKala->setCurrentCell(0, 6);
    w->runLineDialog = typeQuantity("3");
    w->ChangeCurrentLine();
    ASSERT_TRUE(w->changed());
    // Turns null if the window is deleted. It is checked before w is used again, because w would
    // then point to freed memory.
    const QPointer<TFEditGhabzAnbar> alive(w.get());
    // Even the opener that frees an open editor (the goods kardex) keeps this one.
    EXPECT_EQ(documents::ui::OpenSlipEditor(app::ED_Resid_Kala, 1, true), nullptr);
    EXPECT_TRUE(answers.texts().last().startsWith(u"در آن واحد شما نميتوانيد"));
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->kind(), app::ED_Havaleh_Kala);
    // Without the view right nothing opens.
    app::UserAccess.F_ResidAnbar.remove(app::FA_View);
    // The unsaved editor is still open, yet the answer is now the missing right, so the view right
    // is checked before the open editor is considered.
    EXPECT_EQ(documents::ui::OpenSlipEditor(app::ED_Resid_Kala, 1, true), nullptr);
    EXPECT_EQ(answers.texts().last(), SlipTexts::NoRight);
}

// TEST_P bodies do not run until the suite is instantiated; this supplies the database parameter
// they run with.
TAVRIK_INSTANTIATE_DB_TEST(WarehouseWindow);

} // namespace
