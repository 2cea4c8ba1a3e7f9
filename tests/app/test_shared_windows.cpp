// The shared short-input dialog and the lookup, label-sheet, basket and phone-book windows,
// offscreen with the scripted answerer, on both engines.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/report/ReportStore.h"
#include "app/ui/LabelReport.h"
#include "app/ui/ListExport.h"
#include "app/ui/UDefined_Value.h"
#include "app/ui/UNCAction.h"
#include "app/ui/USearchBasket.h"
#include "app/ui/UShareForm.h"
#include "app/ui/UTelPhone_NE.h"
#include "app/ui/U_PrintLabel_NE.h"
#include "common/ui/NumberEdit.h"
#include "platform/db/Query.h"
#include "platform/report/Render.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateIO.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::db::Query;

namespace {

// The window's focus box (offscreen no window is active, so hasFocus() answers false).
bool focused(QWidget* w)
{
    // focusWidget() of the top-level window remembers which child would hold the focus, so the
    // check works without an active window.
    return w->window()->focusWidget() == w;
}

// The fixture swaps the static hooks of TFShareForm for ones the test controls and collects what
// the windows ask through the scripted answerer. The hooks are static and outlive a test, so the
// originals are kept in m_picker and m_report and put back in TearDown.
class SharedWindows : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base prepares the database behind year() first; then the hooks are saved before they
        // are overwritten, or TearDown would restore the test's own lambda.
        DbTest::SetUp();
        // The log goes into the temporary folder, which disappears with the fixture.
        setErrorLogFileName(m_dir.filePath(QStringLiteral("errors.log")));
        m_picker = TFShareForm::VoucherPicker;
        m_report = TFShareForm::LabelReport;
        // Notes which kind of list was asked for and answers with pickAnswer. The lambda captures
        // this, so it must not stay installed after the fixture is gone.
        TFShareForm::VoucherPicker = [this](QWidget*, db::Connection&, int kind) {
            pickedKinds.append(kind);
            return pickAnswer;
        };
        // No report hook by default; the test that prints labels installs its own.
        TFShareForm::LabelReport = nullptr;
    }
    void TearDown() override
    {
        // An EXPECT rather than an ASSERT, so that the hooks below are restored even when answers
        // are left over.
        EXPECT_EQ(answers.pending(), 0) << "answers queued for questions that never came";
        TFShareForm::VoucherPicker = m_picker;
        TFShareForm::LabelReport = m_report;
        // The station code is a global that the label test changes; clearing it keeps it out of
        // the next test.
        ActiveCashCode.clear();
        DbTest::TearDown();
    }
    void exec(const QString& sql) { Query(year(), sql).exec(); }
    // Builds a form without a parent, owned by the caller, on the given page. With show false the
    // form comes back hidden, so that a test can set fields such as NextYearCreated,
    // ThisYearIsFirst or SanadKind before showing it.
    std::unique_ptr<TFShareForm> page(int index, bool show = true)
    {
        auto f = std::make_unique<TFShareForm>(nullptr, &year());
        f->setActivePage(index);
        if (show) {
            f->show();
            QCoreApplication::processEvents();
        }
        return f;
    }
    // Stores one voucher for each number, with A_Num and M_Num equal. A fixed value of 1 makes a
    // voucher that the existing-voucher page refuses as final.
    void vouchers(const QList<int>& numbers, const char* table = "HeadS", int fixed = 0)
    {
        for (int n : numbers) {
            Query q(year(), QStringLiteral("INSERT INTO &T (A_Num, M_Num, Fiexd) VALUES (:N, :N, "
                                           ":F)"));
            // A bound parameter can carry a value but not a table name, so the table goes in as a
            // quoted identifier through the macro.
            q.macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(table)));
            q.bind(QStringLiteral("N"), n).bind(QStringLiteral("F"), fixed).exec();
        }
    }
    int count(const QString& sql) { return Query::scalar(year(), sql).toInt(); }

    // Answers are queued before the action that raises the question. What was shown stays recorded
    // until clear(), so tests call clear() before they compare the whole list.
    test::ScriptedAnswerer answers;
    // Gets one entry for each call of the fake picker: an empty list proves that no voucher list
    // was opened, and the entries tell which kind was wanted.
    QList<int> pickedKinds;
    // What the fake picker returns. Empty, the initial state, plays a list closed without a
    // choice.
    QString pickAnswer;

private:
    QTemporaryDir m_dir;
    // The hooks found on entry, held only to be put back by TearDown.
    std::function<QString(QWidget*, db::Connection&, int)> m_picker;
    std::function<bool(QWidget*, const TFShareForm::LabelReportRequest&,
                       const std::function<void()>&)>
        m_report;
};
TAVRIK_INSTANTIATE_DB_TEST(SharedWindows);

} // namespace

// Three separate dialogs: Esc with an empty name, Esc with a typed name answered No and then Yes,
// and the Cancel button with a name present. Esc ends in mrAbort and the button in mrCancel, so
// callers can tell them apart.
TEST_P(SharedWindows, EscAsksOnlyWhenTheMainTextIsTyped)
{
    {
        auto f = page(TFShareForm::Tb_Unit);
        QTest::keyClick(f->Unit->NAME_UNIT, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->result(), mrAbort);
        EXPECT_TRUE(answers.shown().isEmpty()) << "nothing typed: no question";
    }
    {
        auto f = page(TFShareForm::Tb_Hazineh);
        QTest::keyClicks(f->Hazineh->NAME, QStringLiteral("Rent"));
        // The answer must be queued before the key press, because the question is asked and
        // answered inside keyClick.
        answers.answerMessage(mrNo);
        QTest::keyClick(f->Hazineh->NAME, Qt::Key_Escape);
        // ASSERT, since the next check indexes the list and must not run on an empty one.
        ASSERT_EQ(answers.messages().size(), 1);
        EXPECT_EQ(answers.messages()[0].msg,
                  u"تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي خواهيد از اين قسمت خارج شويد");
        EXPECT_TRUE(f->isVisible()) << "No keeps the dialog open";
        EXPECT_EQ(f->Hazineh->NAME->text(), u"Rent");
        answers.answerMessage(mrYes);
        QTest::keyClick(f->Hazineh->NAME, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(f->result(), mrAbort);
    }
    {
        auto f = page(TFShareForm::Tb_Unit);
        f->Unit->NAME_UNIT->setText(QStringLiteral("kg"));
        // Drops the two questions recorded by the block above, so that the last check sees only
        // what Cancel caused.
        answers.clear();
        f->Unit->Btn_CancelUnit->click();
        EXPECT_EQ(f->result(), mrCancel);
        EXPECT_TRUE(answers.shown().isEmpty()) << "Cancel closes without a question";
    }
}

TEST_P(SharedWindows, NamePagesRefuseBlankNamesAndNewAccountsOnceTheNextYearExists)
{
    // One row is one confirmed page: the name put in the box, whether the next year already
    // exists, and the expected message and result.
    struct Case
    {
        int page;
        bool nextYear;
        const char16_t* name;
        QString message; // empty: no message
        int result;      // 0: stays open
    };
    // The first five rows show that an empty name and one made of spaces are refused alike. In the
    // last four the name is good: with the next year present the two account pages, Sandogh and
    // Daramad, close with mrCancel, while a unit is still accepted.
    const Case cases[] = {
        {TFShareForm::Tb_Sandogh, false, u"   ", ShareTexts::NoSandoghName, 0},
        {TFShareForm::Tb_Hazineh, false, u"", ShareTexts::NoHazinehName, 0},
        {TFShareForm::Tb_Daramad, false, u"", ShareTexts::NoDaramadName, 0},
        {TFShareForm::Tb_Unit, false, u" ", ShareTexts::NoUnitName, 0},
        {TFShareForm::Tb_GroupS, false, u"", ShareTexts::NoGroupSName, 0},
        {TFShareForm::Tb_Sandogh, false, u"Box 2", {}, mrOk},
        {TFShareForm::Tb_Sandogh, true, u"Box 2", ShareTexts::NextYearExists, mrCancel},
        {TFShareForm::Tb_Daramad, true, u"Rent", ShareTexts::NextYearExists, mrCancel},
        {TFShareForm::Tb_Unit, true, u"kg", {}, mrOk},
    };
    for (const Case& c : cases) {
        answers.clear();
        auto f = page(c.page, false);
        // Set while the form is still hidden, so the page has the flag from the moment it is
        // shown.
        f->NextYearCreated = c.nextYear;
        f->show();
        // Finds the name box of the page under test. GroupS is the fallback, so a row for another
        // page needs its own branch here.
        QLineEdit* name = c.page == TFShareForm::Tb_Sandogh   ? f->Sandogh->NAME
                          : c.page == TFShareForm::Tb_Hazineh ? f->Hazineh->NAME
                          : c.page == TFShareForm::Tb_Daramad ? f->Daramad->NAME
                          : c.page == TFShareForm::Tb_Unit    ? f->Unit->NAME_UNIT
                                                              : f->GroupS->Name_GroupS;
        name->setText(QString::fromUtf16(c.name));
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        const QString what = QStringLiteral("page %1 '%2'").arg(c.page).arg(name->text());
        // value(0) gives an empty string when nothing was shown, which equals the empty message of
        // an accepted row; one comparison covers both outcomes.
        EXPECT_EQ(answers.texts().value(0), c.message) << what.toStdString();
        if (c.result == 0) {
            EXPECT_TRUE(f->isVisible()) << what.toStdString();
            // After a refusal the cursor must be back in the name box, ready for typing.
            EXPECT_TRUE(focused(name)) << what.toStdString();
        } else {
            EXPECT_FALSE(f->isVisible()) << what.toStdString();
            EXPECT_EQ(f->result(), c.result) << what.toStdString();
        }
    }
}

TEST_P(SharedWindows, TheOpeningBalanceIsTypedOnlyInTheFirstYear)
{
    auto first = page(TFShareForm::Tb_Sandogh, false);
    first->ThisYearIsFirst = true;
    first->show();
    EXPECT_TRUE(first->Sandogh->BYMOJODY->isEnabled());
    first->Sandogh->BYMOJODY->setFocus();
    first->Sandogh->BYMOJODY->setText(QStringLiteral("25"));
    // Plus turns the typed 25 into 25000, as if three zeros were appended; Minus, pressed next, is
    // expected to leave the amount alone.
    QTest::keyClick(first->Sandogh->BYMOJODY, Qt::Key_Plus);
    EXPECT_EQ(first->Sandogh->BYMOJODY->currency(), Currency::fromRials(25000));
    QTest::keyClick(first->Sandogh->BYMOJODY, Qt::Key_Minus);
    EXPECT_EQ(first->Sandogh->BYMOJODY->currency(), Currency::fromRials(25000));

    auto later = page(TFShareForm::Tb_Sandogh, false);
    later->ThisYearIsFirst = false;
    // Enabled by hand first, so that the check after show() proves that showing the page disables
    // the box, and not that it was disabled from the start.
    later->Sandogh->BYMOJODY->setEnabled(true); // as the callers do
    later->show();
    EXPECT_FALSE(later->Sandogh->BYMOJODY->isEnabled());
    EXPECT_EQ(later->Sandogh->BYMOJODY->text(), u"0");
    // Enter in the description skips the disabled balance.
    later->Sandogh->NOTE->setFocus();
    // In the first year Enter could go on to the balance; here that box is disabled, so the focus
    // has to land on the OK button.
    QTest::keyClick(later->Sandogh->NOTE, Qt::Key_Return);
    EXPECT_TRUE(focused(later->Sandogh->Btn_Ok));
}

TEST_P(SharedWindows, TheNewVoucherPageProposesTheNextNumberAndListsTheMissingOnes)
{
    {
        // With no voucher stored the last number reads 0, the proposal is 1 and no number is
        // missing.
        auto f = page(TFShareForm::Tb_NewSanadNU);
        EXPECT_EQ(f->NewSanad->Label28->text(), u"0");
        EXPECT_EQ(f->NewSanad->CxNewSanadNumber->text(), u"1");
        EXPECT_EQ(f->NewSanad->cxExtLookupComboBox1->count(), 0);
    }
    // The highest number is 20, so 21 is proposed. The gaps below it are 3 and 4, 6 to 15, 17 and
    // 19, which makes 14 entries in the list.
    vouchers({1, 2, 5, 16, 18, 20});
    auto f = page(TFShareForm::Tb_NewSanadNU);
    EXPECT_EQ(f->NewSanad->Label28->text(), u"20");
    EXPECT_EQ(f->NewSanad->CxNewSanadNumber->text(), u"21");
    QStringList missing;
    for (int i = 0; i < f->NewSanad->cxExtLookupComboBox1->count(); ++i)
        missing << f->NewSanad->cxExtLookupComboBox1->itemText(i);
    EXPECT_EQ(missing,
              (QStringList{u"3"_qs, u"4"_qs, u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs, u"10"_qs, u"11"_qs,
                           u"12"_qs, u"13"_qs, u"14"_qs, u"15"_qs, u"17"_qs, u"19"_qs}));
    // The signal is emitted by hand because QComboBox sends activated() only for a choice by the
    // user, not for a change of the index from code.
    Q_EMIT f->NewSanad->cxExtLookupComboBox1->activated(missing.indexOf(u"17"_qs));
    EXPECT_EQ(f->NewSanad->CxNewSanadNumber->text(), u"17");
    EXPECT_TRUE(focused(f->NewSanad->Btn_OkNewSanad));
    // No at the confirmation returns to the page; after Yes, given below through Ctrl+S, the same
    // question ends in mrOk.
    answers.answerMessage(mrNo);
    f->NewSanad->Btn_OkNewSanad->click();
    EXPECT_EQ(answers.messages().last().msg, ShareTexts::NewSanadSure);
    EXPECT_TRUE(f->isVisible());
    answers.answerMessage(mrYes);
    QTest::keyClick(f->NewSanad->CxNewSanadNumber, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f->result(), mrOk);
}

TEST_P(SharedWindows, TheExistingVoucherPageChecksTheNumberThenTheVoucher)
{
    // Voucher 4 is open, 9 is final and 12 does not exist, which gives each of the checks below a
    // number of its own.
    vouchers({4});
    vouchers({9}, "HeadS", 1);
    pickAnswer = QStringLiteral("4");
    auto f = page(TFShareForm::Tb_GetSanadNumber);
    // 0 and Enter opens the list instead of confirming.
    QTest::keyClick(f->GetSanad->CxNuSanad, Qt::Key_Return);
    // This page asks the picker for kind 1, and the number it returns is put into the box.
    EXPECT_EQ(pickedKinds, QList<int>{1});
    EXPECT_EQ(f->GetSanad->CxNuSanad->text(), u"4");
    struct Case
    {
        const char* typed;
        QString message;
    };
    // Each text fails for a different reason: 0 is outside the range, an empty box has no number,
    // 9 exists but is final, and 12 is not stored.
    const Case cases[] = {
        {"0", ShareTexts::SanadRange},
        {"", ShareTexts::SanadEmpty},
        {"9", ShareTexts::SanadFinal},
        {"12", ShareTexts::SanadMissing},
    };
    for (const Case& c : cases) {
        answers.clear();
        f->GetSanad->CxNuSanad->setText(QString::fromLatin1(c.typed));
        f->GetSanad->Btn_OkGetSanad->click();
        // The whole list is compared, so a second message or a confirmation question after the
        // refusal would also fail the test.
        EXPECT_EQ(answers.texts(), QStringList{c.message}) << c.typed;
        EXPECT_TRUE(f->isVisible()) << c.typed;
    }
    answers.clear();
    f->GetSanad->CxNuSanad->setText(QStringLiteral("4"));
    answers.answerMessage(mrYes);
    QTest::keyClick(f->GetSanad->CxNuSanad, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.messages().last().msg, ShareTexts::SanadSure);
    EXPECT_EQ(f->result(), mrOk);
}

TEST_P(SharedWindows, TheDestinationVoucherPageProposesFromTheSetItIsGiven)
{
    // The two sets end at different numbers, so the proposal reveals its source: 7 + 1 = 8 comes
    // from HeadS2, while HeadS would have given 4.
    vouchers({1, 2, 3});
    vouchers({7}, "HeadS2");
    auto f = page(TFShareForm::Tb_NewSanadNuForGhate, false);
    // Set before show(), because the proposed number is checked as soon as the page is visible.
    f->SanadKind = 0; // copying
    f->show();
    EXPECT_EQ(f->Ghate->CX_NewSanadForGhate->text(), u"8") << "the second set's next number";
    // The two choices exclude each other: picking an existing voucher locks the box for a new
    // number and opens the selection button.
    f->Ghate->Rz_GheireGhate->setChecked(true);
    EXPECT_FALSE(f->Ghate->CX_NewSanadForGhate->isEnabled());
    EXPECT_TRUE(f->Ghate->Btn_SelectSanadGGhate->isEnabled());
    // No voucher picked: the message, then the list; cancelling it leaves the dialog open.
    f->Ghate->Btn_OkGhate->click();
    EXPECT_EQ(answers.texts(), QStringList{ShareTexts::PickSanad});
    // This page asks for kind 0, where the existing-voucher page asks for kind 1. pickAnswer is
    // still empty, so the list counts as cancelled.
    EXPECT_EQ(pickedKinds, QList<int>{0});
    EXPECT_TRUE(f->isVisible());
    pickAnswer = QStringLiteral("2");
    // F2 on the radio button opens the same list; this time a number comes back and the
    // confirmation can go through.
    QTest::keyClick(f->Ghate->Rz_GheireGhate, Qt::Key_F2);
    EXPECT_EQ(f->Ghate->CXNUGGhate->text(), u"2");
    answers.answerMessage(mrYes);
    f->Ghate->Btn_OkGhate->click();
    EXPECT_EQ(f->result(), mrOk);
}

TEST_P(SharedWindows, TheChequePageOffersTheLayoutsOfTheChequesBankOnly)
{
    // Account 1201 belongs to bank 1, which has one layout of its own; the layout of bank 2 must
    // not appear for it.
    exec(QStringLiteral("INSERT INTO Bank (B_Code, B_Name, B_Acc_Code) VALUES ('1', 'Melli', "
                        "'1201'), ('2', 'Sepah', '1202')"));
    exec(QStringLiteral("INSERT INTO H_CheqeChap (B_Code, C_Name) VALUES ('1', 'Melli A'), ('2', "
                        "'Sepah A')"));
    // Account 1299 belongs to no bank, so its list of layouts has to be empty.
    for (const auto& [account, layouts] :
         {std::pair{QStringLiteral("1201"), 1}, std::pair{QStringLiteral("1299"), 0}}) {
        answers.clear();
        auto f = page(TFShareForm::TB_ChapCheqe, false);
        f->OpenChequeModels(account);
        f->Cheque->CheqeDesc->setText(QStringLiteral("Five million rials"));
        f->show();
        ASSERT_EQ(f->Cheque->L_Cheqe->count(), layouts) << account.toStdString();
        // Even when there is exactly one layout it is not chosen in advance, so printing at this
        // point is refused for both accounts.
        QTest::keyClick(f->Cheque->CheqeDesc, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{u"لطفا مدل چاپ چك را انتخاب كنيد"_qs})
            << "nothing chosen yet";
        // Without a layout there is nothing to select, and the refusal was the last thing to
        // check.
        if (layouts == 0)
            continue;
        f->Cheque->L_Cheqe->setCurrentIndex(0);
        f->Cheque->Btn_PrintCheqe->click();
        EXPECT_EQ(f->result(), mrOk);
        EXPECT_GT(f->chosenChequeModel(), 0);
    }
}

TEST_P(SharedWindows, CtrlSDoesNothingOnTheLabelPage)
{
    auto f = page(TFShareForm::Tb_ChapBarcode);
    // The other pages take Ctrl+S as their confirmation; here it must neither close the page nor
    // raise a message. Labels are printed with Ctrl+P, as the next test does.
    QTest::keyClick(f->Label->cx_Num, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(answers.shown().isEmpty());
}

TEST_P(SharedWindows, TheLabelPagePrintsThisStationsLabelsOnTheChosenModel)
{
    exec(QStringLiteral("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES (1, "
                        "'BC', 'FN')"));
    // The company row may be there already; NOT EXISTS keeps the insert from adding a second one.
    exec(QStringLiteral("INSERT INTO qv_mdb.Co_Options (Co_Id) SELECT 1 WHERE NOT EXISTS "
                        "(SELECT 1 FROM qv_mdb.Co_Options WHERE Co_Id = 1)"));
    {
        auto f = page(TFShareForm::Tb_ChapBarcode, false);
        f->OpenModelBarcode();
        f->show();
        f->Label->Btn_PrintLabel->click();
        EXPECT_EQ(answers.texts(), QStringList{ShareTexts::NoLabelModel}) << "no model yet";
        // Closes the list of models in case it dropped down after the message, since an open popup
        // would take the keys and clicks meant for the next window.
        f->Label->C_Model->hidePopup();
    }
    // Three labels of 32 with gaps of 2 take 3 x 32 + 2 x 2 = 100 of the 105 wide page, so the
    // model fits.
    exec(QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, L_ColumnNo, "
                        "L_ColumnGap, L_Height, L_Witdh) VALUES ('Three', 105, -1, 3, 2, 20, "
                        "32)"));
    std::vector<TFShareForm::LabelReportRequest> reports;
    // Plays a report that succeeds without a printer: it runs the queue callback, keeps a copy of
    // the request and returns true. It refers to the local vector, which is fine only while this
    // test runs; TearDown replaces the hook.
    TFShareForm::LabelReport = [&reports](QWidget*, const TFShareForm::LabelReportRequest& r,
                                          const std::function<void()>& queue) {
        queue();
        reports.push_back(r);
        return true;
    };
    // One complete print on a fresh page. The station code is set before the page is built, and an
    // empty top text stands for the top description switched off.
    auto print = [this](const QString& station, const TLabelGoods& goods, const QString& top) {
        ActiveCashCode = station;
        auto f = page(TFShareForm::Tb_ChapBarcode, false);
        f->CoId = 1;
        f->KalaRow = goods;
        f->OpenModelBarcode();
        f->show();
        EXPECT_EQ(f->Label->cx_Num->text(), u"3") << "the model's labels per row";
        // The box holds 3 and the model has three labels in a row, so typing a 9 must leave the 3
        // in place.
        QTest::keyClicks(f->Label->cx_Num, QStringLiteral("9"));
        EXPECT_EQ(f->Label->cx_Num->text(), u"3") << "no more than the model's labels per row";
        f->Label->Rz_Top->setChecked(!top.isEmpty());
        f->Label->Cx_Top->setText(top);
        QTest::keyClick(f->Label->cx_Num, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(f->isVisible()) << "printing leaves the page open";
    };
    const TLabelGoods tea{QStringLiteral("K1"), QStringLiteral("6260001000014"),
                          QStringLiteral("U1"), QStringLiteral("F1"), QStringLiteral("tea")};
    const TLabelGoods rice{QStringLiteral("K2"), QStringLiteral("6260001000021"),
                           QStringLiteral("U2"), QStringLiteral("F2"), QStringLiteral("rice")};
    // The order matters: station 1 prints, then station 2, then station 1 again. The third print
    // must replace the queue row of the first, and as the last one it decides the stored
    // descriptions.
    print(QStringLiteral("1"), tea, QStringLiteral("Sale"));
    print(QStringLiteral("2"), rice, QString());
    print(QStringLiteral("1"), tea, QString());
    ASSERT_EQ(reports.size(), 3u);
    // The queue key is the station code behind the prefix "C:", so station 1 gives C:1.
    EXPECT_EQ(reports[0].queueKey, u"C:1");
    EXPECT_TRUE(reports[0].top);
    EXPECT_EQ(reports[0].topText, u"Sale");
    EXPECT_TRUE(reports[0].name);
    Query q(year(), QStringLiteral("SELECT L_Station, L_KCode, L_Barcode, L_Num FROM "
                                   "TmpPrintLabel ORDER BY L_Station"));
    const auto rows = q.exec().fetchAll();
    // Three prints leave two rows: the repeated print of station 1 did not add to its earlier row.
    ASSERT_EQ(rows.size(), 2) << "one row for each station";
    EXPECT_EQ(rows[0][u"L_KCode"].toString(), u"K1");
    EXPECT_EQ(rows[0][u"L_Barcode"].toString(), u"6260001000014");
    EXPECT_EQ(rows[0][u"L_Num"].toInt(), 3);
    EXPECT_EQ(rows[1][u"L_KCode"].toString(), u"K2");
    // The last print turned the top description off: stored empty with flag 0.
    const TLabelDescriptions d = ReadLabelDescriptions(year(), 1);
    EXPECT_FALSE(d.topVisible);
    EXPECT_EQ(d.topText, u"");
}

TEST_P(SharedWindows, ALookupListShowsItsOwnRowsAndRefusesDuplicates)
{
    // The numbers after the connection are Kind and Typ. The window opened below shows Kind 13
    // with Typ 1, so "Repair", stored with Typ 2, must not be listed.
    AddDefinedValue(year(), 13, 1, QStringLiteral("Transport"));
    AddDefinedValue(year(), 13, 1, QStringLiteral("Install"));
    AddDefinedValue(year(), 13, 2, QStringLiteral("Repair"));
    TFDefined_Value w(nullptr, &year());
    w.Defined_Value_Type = DFT_FKH_Khadamat;
    w.show();
    EXPECT_EQ(w.windowTitle(), u"نمايش شرح هاي پيش فرض براي فاكتور خريد خدمات  ");
    EXPECT_EQ(w.notes(), (QStringList{u"Transport"_qs, u"Install"_qs}));

    // F2 adds at the end of this list.
    QTest::keyClick(w.cxGrid1, Qt::Key_F2);
    ASSERT_TRUE(w.Panel_Entry->isVisible());
    EXPECT_EQ(w.Lbl_EntryCaption->text(), u"ايجاد شرح پيش فرض براي فاكتور خريد خدمات");
    // Typed with a trailing space but expected as "Packing": the text is trimmed before it is
    // stored. The exact comparison of notes() further down confirms it.
    QTest::keyClicks(w.Ed_Note, QStringLiteral("Packing "));
    QTest::keyClick(w.Ed_Note, Qt::Key_Return);
    EXPECT_FALSE(w.Panel_Entry->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Defined_Value WHERE Kind = 13 AND Typ = "
                                   "1 AND Note = 'Packing'")),
              1);

    // The same text again: the duplicate message, nothing stored.
    w.NewClick();
    w.Ed_Note->setText(QStringLiteral("Install"));
    w.EntryOkClick();
    EXPECT_EQ(answers.texts().last(), u"نام نمي توان تکراري باشد");
    // Changing an entry to another entry's text is refused the same way.
    w.cxGrid1->setCurrentIndex(w.cxGrid1->gridModel()->index(0, 0));
    w.EditClick();
    EXPECT_EQ(w.Lbl_EntryCaption->text(), u"اصلاح شرح پيش فرض براي فاكتور خريد خدمات");
    EXPECT_EQ(w.Ed_Note->text(), u"Transport");
    w.Ed_Note->setText(QStringLiteral("Install"));
    w.EntryOkClick();
    EXPECT_EQ(answers.texts().last(), u"نام نمي توان تکراري باشد");
    EXPECT_EQ(w.notes(), (QStringList{u"Transport"_qs, u"Install"_qs, u"Packing"_qs}));
    // Four rows are the three from the start and "Packing"; neither of the refused attempts left
    // anything behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Defined_Value")), 4);

    // Typing filters the list; Delete in the search box shows every row again.
    QTest::keyClicks(w.Ed_Search, QStringLiteral("stal"));
    EXPECT_EQ(w.notes(), QStringList{u"Install"_qs});
    // F4 on a row the search found changes that row, although the search is emptied.
    QTest::keyClick(w.cxGrid1, Qt::Key_F4);
    EXPECT_EQ(w.Ed_Note->text(), u"Install");
    EXPECT_EQ(w.notes().size(), 3);
    QTest::keyClick(w.Ed_Note, Qt::Key_Escape);
    QTest::keyClicks(w.Ed_Search, QStringLiteral("stal"));
    QTest::keyClick(w.Ed_Search, Qt::Key_Delete);
    EXPECT_EQ(w.notes().size(), 3);

    // A pick closes with OK and hands over the text.
    w.cxGrid1->setCurrentKey(
        Query::scalar(year(), QStringLiteral("SELECT ID FROM Defined_Value WHERE Note = 'Packing'"))
            .toInt64());
    QTest::keyClick(w.cxGrid1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.result(), mrOk);
    EXPECT_EQ(w.GetSelectedNote(), u"Packing");
}

TEST_P(SharedWindows, AnEmptyLookupListRefusesAPickAndDeletesOnlyOnYes)
{
    TFDefined_Value w(nullptr, &year());
    w.Defined_Value_Type = DFT_ReasonOfReturn;
    w.show();
    w.SelectClick();
    EXPECT_EQ(answers.texts(), QStringList{u"هيچ داده اي انتخاب نشده است"_qs});
    EXPECT_TRUE(w.isVisible());
    // Stored directly in the table while the window is already open on an empty list; F3 must
    // still reach the new entry.
    AddDefinedValue(year(), 16, 0, QStringLiteral("Broken"));
    answers.answerMessage(mrNo);
    // No leaves the entry in the table and Yes removes it, so the count goes from 1 to 0 only at
    // the second press.
    QTest::keyClick(w.cxGrid1, Qt::Key_F3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Defined_Value")), 1);
    answers.answerMessage(mrYes);
    QTest::keyClick(w.cxGrid1, Qt::Key_F3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Defined_Value")), 0);
    EXPECT_EQ(answers.messages().last().msg, u"آيا مطمئن هستيد؟");
}

TEST_P(SharedWindows, TheLabelModelEditorAppliesTheWidthRuleAndKeepsNamesUnique)
{
    exec(QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, L_ColumnNo, "
                        "L_ColumnGap, L_Height, L_Witdh, L_FLeft) VALUES ('Shelf', 100, 200, "
                        "3, 2, 20, 30, 5)"));
    exec(QStringLiteral("INSERT INTO labelprint (L_Name, L_WPage, L_HPage, L_ColumnNo) VALUES "
                        "('Roll', 80, -1, 1)"));
    const qint64 shelf =
        Query::scalar(year(), QStringLiteral("SELECT Row_Id FROM labelprint WHERE L_Name = "
                                             "'Shelf'"))
            .toInt64();
    TF_PrintLabel_NE e(nullptr);
    e.setModel(*ReadLabelModel(year(), shelf));
    e.show();
    // Width 30 plus gap 2 makes a step of 32. The third label starts two steps in, and its own 30
    // and the left margin of 5 make up the 35 in the sum.
    e.ConfirmClick();
    EXPECT_EQ(e.result(), mrOk) << "32 x 2 + 35 = 99 fits 100";
    // The accepted confirmation closed the editor, so it has to be shown again for the next
    // attempt.
    e.show();
    // A fourth label adds another step: 32 x 3 + 35 = 131, which no longer fits 100. The cursor
    // goes to the count, and the editor stays open.
    e.Num_Row->setText(QStringLiteral("4"));
    e.ConfirmClick();
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("در وارد كردن اعداد دقت كنيد . تعداد و طول برچسب ها با "
                                         "پهناي صفحه هماهنگي ندارد ")});
    EXPECT_TRUE(focused(e.Num_Row));
    EXPECT_TRUE(e.isVisible());
    // Typing past the box's range is refused as it is typed.
    answers.clear();
    e.W_Page->clear();
    // The four keys give exactly one message, and the box ends at 100 again, the page width the
    // model came with.
    QTest::keyClicks(e.W_Page, QStringLiteral("1500"));
    EXPECT_EQ(answers.texts(), QStringList{LabelTexts::OutOfRange});
    EXPECT_EQ(e.W_Page->text(), u"100");

    // Stored through the label page's button: a name another model has is refused.
    answers.clear();
    // Must return at once: a modal window opened here would wait for input that nobody gives.
    TFShareForm::LabelModelEditor(nullptr, year(), 0); // no model: nothing opens
    // EditLabelModel blocks while its window is open. The timer is set before the call, so it
    // fires inside the window's event loop and can fill in and confirm the editor from there.
    QTimer::singleShot(0, [] {
        auto* ed = qobject_cast<TF_PrintLabel_NE*>(QApplication::activeModalWidget());
        ASSERT_NE(ed, nullptr);
        ed->name->setText(QStringLiteral("Roll"));
        ed->ConfirmClick();
    });
    // "Roll" belongs to the other model: the call answers false, and the stored name remains
    // "Shelf".
    EXPECT_FALSE(EditLabelModel(nullptr, year(), shelf));
    EXPECT_EQ(answers.texts(), QStringList{u"نام وارد شده تکراري مي باشد"_qs});
    EXPECT_EQ(ReadLabelModel(year(), shelf)->L_Name, u"Shelf");
    answers.clear();
    QTimer::singleShot(0, [] {
        auto* ed = qobject_cast<TF_PrintLabel_NE*>(QApplication::activeModalWidget());
        ASSERT_NE(ed, nullptr);
        ed->name->setText(QStringLiteral("Shelf 2"));
        // A 0 in this box is a valid entry; the model is stored with it.
        ed->Dis_Row->setText(QStringLiteral("0"));
        ed->ConfirmClick();
    });
    EXPECT_TRUE(EditLabelModel(nullptr, year(), shelf));
    EXPECT_EQ(answers.texts(), QStringList{u"اصلاح با موفقيت انجام شد"_qs});
    EXPECT_EQ(ReadLabelModel(year(), shelf)->L_Name, u"Shelf 2");
}

TEST_P(SharedWindows, ABasketsTotalIsTheSumOfItsLines)
{
    // Two goods for the lines of one basket. The second key, "Empty key", gets no lines and must
    // therefore be missing from the list.
    exec(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani) "
                        "VALUES ('K1', 'Tea', 'B1', 'U1', 'F1'), ('K2', 'Rice', 'B2', 'U2', "
                        "'F2')"));
    exec(QStringLiteral("INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName) VALUES "
                        "('F5', 'Breakfast Box'), ('F6', 'Empty key')"));
    const qint64 box = Query::scalar(year(), QStringLiteral("SELECT Row_Id FROM "
                                                            "Pos_Key_Redifinition WHERE "
                                                            "Pos_KeyCode = 'F5'"))
                           .toInt64();
    // One prepared insert is used for both lines; B keeps its value for the second run, and only
    // the goods, quantity and price are bound again.
    Query ins(year(), QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price) "
                                     "VALUES (:B, :K, :Q, :P)"));
    ins.bind(QStringLiteral("B"), box)
        .bind(QStringLiteral("K"), QStringLiteral("K1"))
        .bind(QStringLiteral("Q"), *Quantity::parse(QStringLiteral("2")))
        .bind(QStringLiteral("P"), Currency::fromRials(5000))
        .exec();
    ins.bind(QStringLiteral("K"), QStringLiteral("K2"))
        .bind(QStringLiteral("Q"), *Quantity::parse(QStringLiteral("1")))
        .bind(QStringLiteral("P"), Currency::fromRials(3000))
        .exec();
    // The window deletes itself after closing. QPointer turns null at that moment, where a plain
    // pointer would be left dangling.
    QPointer<TFSearchBasket> w = new TFSearchBasket(nullptr, &year());
    w->show();
    auto* baskets = w->basketModel();
    ASSERT_EQ(baskets->rowCount(), 1) << "a key without lines is not listed";
    // The total multiplies quantity by price: 2 x 5000 + 1 x 3000 = 13000.
    EXPECT_EQ(Currency::fromVariant(baskets->rawValue(0, 0)), Currency::fromRials(13000));
    EXPECT_EQ(w->lineModel()->rowCount(), 2) << "the lines of the current basket";
    QTest::keyClicks(w->Ed_Search, QStringLiteral("BREAKFAST"));
    EXPECT_EQ(baskets->rowCount(), 1) << "the search ignores letter case";
    w->DefualtNum->setText(QStringLiteral("3"));
    w->ConfirmClick();
    // The results can still be read here because the deletion is only scheduled; the window lives
    // until the deferred delete is carried out below.
    EXPECT_EQ(w->result(), mrOk);
    EXPECT_EQ(w->SelectedBasket, box);
    EXPECT_EQ(w->DefaultQty(), 3);
    // No event loop is running in the test, so the scheduled deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the window releases itself";

    QPointer<TFSearchBasket> none = new TFSearchBasket(nullptr, &year());
    none->show();
    QTest::keyClicks(none->Ed_Search, QStringLiteral("lunch"));
    // The search matches no basket, so confirming gives the message, and the result is mrCancel,
    // not mrOk.
    none->ConfirmClick();
    EXPECT_EQ(answers.texts().last(), u"هيچ کالايي براي انتخاب وجود ندارد");
    EXPECT_EQ(none->result(), mrCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(SharedWindows, APhoneCardIsCheckedInOrder)
{
    // With one group stored the card has a preset group, so no case below stumbles over a missing
    // one.
    AddDefinedValue(year(), 14, 0, QStringLiteral("Trade"));
    exec(QStringLiteral("INSERT INTO Telephone (T_Name, Mobile, Tel_1) VALUES ('Reza', "
                        "'0912', '021555')"));
    // A card to be confirmed, with the message it should give. Every refused row breaks one rule
    // only, so the message points to exactly that check.
    struct Case
    {
        const char* name;
        const char* mobile;
        const char* date;
        const char* tel;
        const char* mail;
        QString message; // empty: accepted
    };
    // A name counts as duplicate only together with its mobile number: Reza with 0912 is refused,
    // with 0935 accepted. Month 13 is refused as a birth date, while day 29 of month 12 passes.
    // The number 021555 is already on the stored card.
    const Case cases[] = {
        {"Ali", "", "", "0217", "", {}},
        {"", "", "", "0217", "", TelTexts::NoName},
        {"Reza", "0912", "", "0217", "", TelTexts::DuplicateName},
        {"Reza", "0935", "", "0217", "", {}},
        {"Ali", "", "1360/13/01", "0217", "", TelTexts::BadBirthDate},
        {"Ali", "", "1360/12/29", "0217", "", {}},
        {"Ali", "", "", "", "", TelTexts::NoPhone},
        {"Ali", "", "", "021555", "", TelTexts::DuplicatePhone},
        {"Ali", "", "", "0217", "ali.example", TelTexts::BadMail},
    };
    for (const Case& c : cases) {
        answers.clear();
        // A new window for each row, so nothing carries over. Confirming does not store the card:
        // 0217 is accepted again and again without becoming a duplicate.
        TFTelPhone_NE w(nullptr, &year());
        w.show();
        EXPECT_EQ(w.ComboBox->currentText(), u"Trade") << "the first group is preset";
        w.E_NAME->setText(QString::fromLatin1(c.name));
        w.E_MOBIL->setText(QString::fromLatin1(c.mobile));
        // Without a date the box keeps the content it starts with, instead of being overwritten by
        // an empty text.
        if (*c.date)
            w.E_DATE_TAVALOD->setText(QString::fromLatin1(c.date));
        w.E_TEL_1->setText(QString::fromLatin1(c.tel));
        w.E_MAIL->setText(QString::fromLatin1(c.mail));
        w.ConfirmClick();
        EXPECT_EQ(answers.texts().value(0), c.message) << c.name << " " << c.date << " " << c.tel;
        EXPECT_EQ(w.result() == mrOk, c.message.isEmpty()) << c.name;
    }
    // What the boxes let through.
    TFTelPhone_NE w(nullptr, &year());
    w.show();
    // Typed key by key, because setText() would bypass a filter on key presses. The letter is
    // dropped from the phone number and the hyphen stays.
    QTest::keyClicks(w.E_TEL_1, QStringLiteral("02a1-5"));
    EXPECT_EQ(w.E_TEL_1->text(), u"021-5");
    // The mail box drops the digit 1 and keeps the letters, the @ and the dot.
    QTest::keyClicks(w.E_MAIL, QStringLiteral("a1@b.c"));
    EXPECT_EQ(w.E_MAIL->text(), u"a@b.c");
}

TEST_P(SharedWindows, WithoutPersonGroupsTheCardWaitsForOneChosenThroughF2)
{
    TFTelPhone_NE w(nullptr, &year());
    const auto previous = TFTelPhone_NE::PickJobGroup;
    // Plays a user who creates a group in the picker: the group is stored before its name is
    // returned, so the card can find it and jobGroup() gets a real number.
    TFTelPhone_NE::PickJobGroup = [](QWidget*, db::Connection& c) {
        AddDefinedValue(c, 14, 0, QStringLiteral("Retail"));
        return QStringLiteral("Retail");
    };
    w.show();
    EXPECT_EQ(w.ComboBox->count(), 0);
    w.E_NAME->setText(QStringLiteral("Sara"));
    w.E_TEL_1->setText(QStringLiteral("0311"));
    w.ConfirmClick();
    EXPECT_EQ(answers.texts(), QStringList{TelTexts::NoJobGroup});
    // Closes the group list in case the refusal dropped it down, so that F2 goes to the box
    // itself.
    w.ComboBox->hidePopup();
    QTest::keyClick(w.ComboBox, Qt::Key_F2);
    EXPECT_EQ(w.ComboBox->currentText(), u"Retail");
    // Once a group is chosen, the focus moves on to the next box by itself.
    EXPECT_TRUE(focused(w.E_SHOGHL));
    w.ConfirmClick();
    EXPECT_EQ(w.result(), mrOk);
    EXPECT_GT(w.jobGroup(), 0);
    // The fixture does not look after this hook, so the test puts the original back.
    TFTelPhone_NE::PickJobGroup = previous;
}

namespace {

// The codes zbarimg reads on an image, one per bar code found.
QStringList readBarcodes(const QImage& image, const QString& folder)
{
    const QString file = folder + QStringLiteral("/labels.png");
    // Failures come back as a marker text and not as an empty list; otherwise a sheet that could
    // not be read would pass for one without bar codes.
    if (!image.save(file))
        return {QStringLiteral("<not saved>")};
    QProcess zbar;
    // All kinds of code are switched off first and then only Code 128 is allowed, so lines or text
    // on the label cannot be taken for another kind. The raw output has one bare code on each
    // line.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Scode128.enable"), file});
    // Also false when the program could not be started, so a missing zbarimg shows up as this
    // marker.
    if (!zbar.waitForFinished(30000))
        return {QStringLiteral("<zbarimg did not finish>")};
    QStringList codes =
        QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorted, so that a comparison does not depend on the order in which the codes were found.
    codes.sort();
    return codes;
}

} // namespace

TEST_P(SharedWindows, TheLabelSheetIsLaidOutInMillimetresWithThisStationsReadableCodes)
{
    exec(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, "
                        "K_PrFo) VALUES ('K1', 'Tea', 'TEA-0001', 'U1', 'F1', 125000), ('K2', "
                        "'Rice', 'RICE-0002', 'U2', 'F2', 90000)"));
    exec(QStringLiteral("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES (1, "
                        "'BC', 'FN')"));
    const TLabelGoods tea{QStringLiteral("K1"), QStringLiteral("TEA-0001"), QStringLiteral("U1"),
                          QStringLiteral("F1"), QStringLiteral("Tea")};
    const TLabelGoods rice{QStringLiteral("K2"), QStringLiteral("RICE-0002"), QStringLiteral("U2"),
                           QStringLiteral("F2"), QStringLiteral("Rice")};
    // Two stations queue at once; each sheet shows its own goods only.
    PrintKalaLabels(year(), QStringLiteral("C:1"), tea, 3);
    PrintKalaLabels(year(), QStringLiteral("C:2"), rice, 2);

    // Steps of 50 + 3 = 53 put the labels at 2, 55 and 108; the last one ends at 158, within the
    // page width of 160.
    TLabelModel m;
    m.L_Name = QStringLiteral("Three across");
    m.L_WPage = 160;
    m.L_HPage = -1;
    m.L_ColumnNo = 3;
    m.L_ColumnGap = 3;
    m.L_Witdh = 50;
    m.L_Height = 30;
    m.L_FLeft = 2;
    m.L_FTop = 1;
    // The check returns something only when the model is refused, so false means that the layout
    // may go on.
    ASSERT_FALSE(CheckLabelModel(m));
    QTemporaryDir dir;
    for (const auto& [station, count, code] :
         {std::tuple{QStringLiteral("C:1"), 3, QStringLiteral("TEA-0001")},
          std::tuple{QStringLiteral("C:2"), 2, QStringLiteral("RICE-0002")}}) {
        const QByteArray shipped = ShippedTemplate(QStringLiteral("LabelPrint"));
        ASSERT_FALSE(shipped.isEmpty()) << "the template ships with the program";
        // The template is read anew for each station because LayoutLabelReport changes the report
        // it is given.
        report::Report r = report::readTemplateData(shipped, QStringLiteral("LabelPrint.fr3"));
        TFShareForm::LabelReportRequest req;
        req.model = 1;
        req.name = true;
        req.bottom = true;
        req.bottomText = QStringLiteral("Sale");
        req.queueKey = station;
        ASSERT_TRUE(LayoutLabelReport(r, m, count, req));
        const report::ReportPage& page = *r.pages[0];
        // The report measures in its own units, so the millimetres of the model are converted
        // before comparing.
        EXPECT_NEAR(page.width, 160 * report::kUnitsPerMm, 1e-6);
        EXPECT_NEAR(page.marginLeft, 2 * report::kUnitsPerMm, 1e-6);
        // Further labels in the row are copies of the template's objects with the column number
        // appended: the second BarCode1 is BarCode1_2.
        const auto* second = r.findObject(QStringLiteral("BarCode1_2"));
        ASSERT_EQ(second != nullptr, count >= 2);
        EXPECT_NEAR(second->left - r.findObject(QStringLiteral("BarCode1"))->left,
                    53 * report::kUnitsPerMm, 1e-6)
            << "label width plus the column gap";
        const report::PreparedReport p = report::ReportEngine::prepare(r, &year());
        ASSERT_EQ(p.pages.size(), 1u);
        const QStringList texts = p.texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Sale"))) << texts.join(u'|').toStdString();
        // zbarimg reports a code once per image: each label is read on its own.
        const double dpi = 300;
        const QImage image = report::renderPageImage(p.pages[0], dpi);
        // An inch has 25.4 mm, so 300 dots per inch are about 11.8 pixels per millimetre.
        const double px = dpi / 25.4;
        for (int c = 0; c < 3; ++c) {
            // Cuts out one label: the left margin of 2 plus c steps of 53, the top margin of 1,
            // and the label's own size of 50 by 30.
            const QRect cell(int((2 + c * 53) * px), int(1 * px), int(50 * px), int(30 * px));
            // For station C:2 only two labels were queued, so its third cell must hold no code at
            // all.
            EXPECT_EQ(readBarcodes(image.copy(cell), dir.path()),
                      c < count ? QStringList{code} : QStringList{})
                << station.toStdString() << " label " << c + 1;
        }
    }
}

TEST_P(SharedWindows, AnUnfinishedReceiptIsPickedOnlyWithItsLines)
{
    // Receipts 1 and 2 match party 3101 with type 0. Receipt 3 has the other type and 4 another
    // party, so both must stay out of the list.
    exec(QStringLiteral("INSERT INTO TmpHVajh (Id_Vajh, Type_Vajh, Acc_TarafHesab, Tot_Vajh) "
                        "VALUES (1, 0, '3101', 500), (2, 0, '3101', 0), (3, 1, '3101', 0), (4, "
                        "0, '3102', 0)"));
    // Only receipt 1 has lines, and 200 + 300 makes up its total of 500. Kind 0 and kind 1 are
    // shown as the two different words checked below.
    exec(QStringLiteral("INSERT INTO TmpDVajh (V_ID, V_kind, V_Price) VALUES (1, '0', 200), (1, "
                        "'1', 300)"));
    TFNCAction w(nullptr, &year());
    // Party and type are set before show(), since the list is filtered by them as soon as the
    // window appears.
    w.Taraf_AccCode = QStringLiteral("3101");
    w.TVajh = 0;
    w.show();
    EXPECT_EQ(w.windowTitle(), NCATexts::ResidCaption);
    ASSERT_EQ(w.headerModel()->rowCount(), 2) << "this party's receipts only";
    // The lines follow the current header.
    w.cxGridHeader->setCurrentKey(1);
    EXPECT_EQ(w.lineModel()->rowCount(), 2);
    EXPECT_EQ(w.lineModel()->displayText(0, 0), u"نقد");
    EXPECT_EQ(w.lineModel()->displayText(1, 0), u"مدتي");
    w.cxGridHeader->setCurrentKey(2);
    EXPECT_EQ(w.lineModel()->rowCount(), 0);
    // A header without lines is not picked: Yes twice deletes it.
    answers.answerMessage(mrYes).answerMessage(mrYes);
    w.SelectClick();
    EXPECT_EQ(answers.texts().last(), NCATexts::Deleted);
    EXPECT_EQ(w.headerModel()->rowCount(), 1);
    // Only receipt 2 is gone: one of the two listed headers remains, and three of the four in the
    // table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHVajh")), 3);
    w.cxGridHeader->setCurrentKey(1);
    w.SelectClick();
    EXPECT_EQ(w.result(), mrOk);
    EXPECT_EQ(w.Action_Id, 1);

    TFNCAction none(nullptr, &year());
    none.Taraf_AccCode = QStringLiteral("9999");
    none.show();
    // A party without receipts: the message comes and the window stays open.
    none.SelectClick();
    EXPECT_EQ(answers.texts().last(), NCATexts::NothingToIssue);
    EXPECT_TRUE(none.isVisible());
}

namespace {

// Invoice 101 comes to 5000 + 3000 = 8000 with a discount of 500, and 103 to 1200 with 200, both
// for account 1103001. Invoice 102 is another person's. The two H_Retail rows, one of them for the
// same person, must not show up in a wholesale search.
void wholesaleInvoices(db::Connection& c)
{
    for (const QString& sql :
         {QStringLiteral("INSERT INTO H_FO (NuFO, FO_Date, Debit_AccCode) VALUES (101, :D, "
                         "'1103001'), (103, :D, '1103001'), (102, :D, '1103002')"),
          QStringLiteral("INSERT INTO D_FO (NuFO, K_Code, Sum_FO, Sum_Takhfif) VALUES (101, 'K1', "
                         "5000, 500), (101, 'K2', 3000, 0), (103, 'K1', 1200, 200), (102, 'K1', "
                         "999, 0)"),
          QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Date, Debit_AccCode, SumPrice) VALUES (9, "
                         ":D, '1103001', 4000), (10, :D, '1103003', 4000)")}) {
        Query q(c, sql);
        q.bind(QStringLiteral("D"), QDateTime(QDate(2026, 3, 25), QTime(10, 0))).exec();
    }
}

} // namespace

TEST_P(SharedWindows, TheInvoiceSearchListsThePickedPersonsWholesaleInvoices)
{
    wholesaleInvoices(year());
    Opt.Acc_Bedeh = QStringLiteral("1103");
    Opt.Acc_Bestan = QStringLiteral("3101");
    const auto saved = TFShareForm::PersonPicker;
    // Three states drive the fake picker: no value is a cancelled list, an empty TSelectedTH is a
    // list with nothing to pick, and a filled one is the chosen person.
    std::optional<TSelectedTH> answer;
    QStringList demands;
    // Refers to locals of this test, so the saved picker has to be back in place before they go
    // out of scope.
    TFShareForm::PersonPicker = [&](QWidget*, db::Connection&, const QString& demand) {
        demands << demand;
        return answer;
    };

    auto f = page(TFShareForm::Tb_SearchFactor, false);
    f->PFKind = ParentFormKind::FFo;
    f->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(focused(f->SearchFactor->BE_GCode));
    answer = TSelectedTH{1, QStringLiteral("1"), QStringLiteral("Ali"), QStringLiteral("1103001")};
    QTest::keyClick(f->SearchFactor->BE_GCode, Qt::Key_F2);
    EXPECT_EQ(demands, QStringList{QStringLiteral("1103")}) << "a sale's party is a debtor";
    EXPECT_EQ(f->SearchFactor->BE_GCode->text(), u"1103001");
    EXPECT_EQ(f->SearchFactor->Cx_GName->text(), u"Ali");
    EXPECT_TRUE(focused(f->SearchFactor->View1));
    // The counter invoice of the same person is not a wholesale one.
    ASSERT_EQ(f->SearchFactor->View1->rowCount(), 2);
    EXPECT_EQ(f->SearchFactor->View1->item(0, 3)->text(), u"103") << "highest number first";
    EXPECT_EQ(f->SearchFactor->View1->item(1, 3)->text(), u"101");
    EXPECT_EQ(f->SearchFactor->View1->item(1, 0)->text(), u"8,000");
    // The labels add up the listed invoices: 8000 + 1200 = 9200, and 500 + 200 = 700 for the
    // discounts.
    EXPECT_EQ(f->SearchFactor->Lbl_SumPrice->text(), u"9,200ريال");
    EXPECT_EQ(f->SearchFactor->Lbl_SumTakhfif->text(), u"700ريال");
    EXPECT_EQ(f->currentInvoice(), 103) << "the last invoice of the list is current";

    // Cancelling the picker empties the person but leaves the list.
    answer.reset();
    f->SearchFactor->BE_GCode->setFocus();
    // Plus on the number pad opens the picker just as F2 does.
    QTest::keyClick(f->SearchFactor->BE_GCode, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(f->SearchFactor->BE_GCode->text().isEmpty());
    EXPECT_TRUE(f->SearchFactor->Cx_GName->text().isEmpty());
    EXPECT_EQ(f->SearchFactor->View1->rowCount(), 2);
    // A picker with nothing to pick.
    answer = TSelectedTH{};
    f->SearchFactor->BE_GCodeButton->click();
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(),
              u"لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
    // Ctrl+S is not this page's confirm; Enter in the list is.
    QTest::keyClick(f->SearchFactor->View1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(f->isVisible());
    // Row 1 is invoice 101, because the list runs from the highest number down; moving there
    // changes the current invoice from 103.
    f->SearchFactor->View1->setCurrentCell(1, 3);
    QTest::keyClick(f->SearchFactor->View1, Qt::Key_Return);
    EXPECT_EQ(f->result(), mrOk);
    EXPECT_EQ(f->currentInvoice(), 101);

    // The other invoice kinds look for their party under their own heading.
    struct Case
    {
        ParentFormKind kind;
        const char* demand;
    };
    // Both purchase kinds ask for account 3101, the value of Acc_Bestan, and the sale return asks
    // for 1103, like the sale itself.
    for (const Case& c : {Case{ParentFormKind::FKh, "3101"}, Case{ParentFormKind::FBKh, "3101"},
                          Case{ParentFormKind::FBFo, "1103"}}) {
        demands.clear();
        auto g = page(TFShareForm::Tb_SearchFactor);
        g->PFKind = c.kind;
        answer.reset();
        g->SearchFactor->SelectPerson();
        EXPECT_EQ(demands, QStringList{QString::fromLatin1(c.demand)}) << int(c.kind);
    }

    // The editors' call: a person with counter invoices only leaves nothing to open.
    answer = TSelectedTH{1, QStringLiteral("3"), QStringLiteral("Reza"), QStringLiteral("1103003")};
    // The call blocks in a modal window, so the timer set beforehand picks the person and confirms
    // from inside it. A negative row leaves the current row as it is.
    const auto runSearch = [&](int row) {
        QTimer::singleShot(0, [row] {
            auto* d = qobject_cast<TFShareForm*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), u"جستجوي فاکتور بر اساس نام شخص");
            d->SearchFactor->SelectPerson();
            if (row >= 0)
                d->SearchFactor->View1->setCurrentCell(row, 3);
            d->SearchFactor->Btn_OkSearchFactor->click();
        });
        return TFShareForm::SearchInvoiceOfPerson(nullptr, ParentFormKind::FFo, &year());
    };
    EXPECT_EQ(runSearch(-1), std::nullopt);
    answer = TSelectedTH{1, QStringLiteral("1"), QStringLiteral("Ali"), QStringLiteral("1103001")};
    EXPECT_EQ(runSearch(1), 101);
    TFShareForm::PersonPicker = saved;
}

TEST_P(SharedWindows, AnUnfinishedInvoiceIsListedWithItsGoodsAndDeletedWhole)
{
    exec(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('01', 'Main store')"));
    exec(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani) "
                        "VALUES ('K1', 'Tea', 'B1', 'U1', 'F1')"));
    // Invoice 11 has one line and 12 has none, so each keeps its own part in the checks below.
    exec(QStringLiteral("INSERT INTO TmpHFactor (Id, RefNu, Items) VALUES (11, 'R-11', 1), (12, "
                        "'R-12', 0)"));
    exec(QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, K_Qty2, Price) VALUES "
                        "(11, '01', 'K1', 2, 1, 1500)"));
    const auto columns = [](tavrik::ui::PagedTableModel* m) {
        QStringList names;
        for (int c = 0; c < m->columnCount(); ++c)
            names << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return names;
    };
    // The line list has the column for the number in a box only while P_WithR2 is on. The option
    // is set before the window is built, and both states are tried.
    for (const bool packages : {false, true}) {
        Opt.P_WithR2 = packages;
        TFNCAction w(nullptr, &year());
        w.TypeNCA = TFNCAction::NCA_Factor;
        w.show();
        EXPECT_EQ(w.windowTitle(), u"انتخاب فاکتورهاي ناتمام");
        EXPECT_EQ(w.Lbl_Heading->text(), u"انتخاب فاکتورهاي ناتمام جهت صدور فاکتور");
        ASSERT_EQ(w.headerModel()->rowCount(), 2);
        EXPECT_EQ(columns(w.lineModel()).contains(u"تعداد در جعبه"), packages);
        w.cxGridHeader->setCurrentKey(11);
        ASSERT_EQ(w.lineModel()->rowCount(), 1);
        EXPECT_EQ(w.lineModel()->displayText(0, 0), u"Main store");
        EXPECT_EQ(w.lineModel()->displayText(0, 1), u"Tea");
    }
    // Opt is global, so the option is set back instead of keeping the value of the last round.
    Opt.P_WithR2 = false;
    TFNCAction w(nullptr, &year());
    w.TypeNCA = TFNCAction::NCA_Factor;
    w.show();
    w.cxGridHeader->setCurrentKey(11);
    w.SelectClick();
    EXPECT_EQ(w.result(), mrOk);
    EXPECT_EQ(w.Action_Id, 11);
    // F3 deletes the invoice with its lines; No keeps it.
    answers.answerMessage(mrNo);
    QTest::keyClick(w.cxGridHeader, Qt::Key_F3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), 2);
    answers.answerMessage(mrYes);
    QTest::keyClick(w.cxGridHeader, Qt::Key_F3);
    EXPECT_EQ(answers.texts().last(), NCATexts::Deleted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = 11")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpDFactor WHERE Id = 11")), 0);
    EXPECT_EQ(w.headerModel()->rowCount(), 1);
}

TEST_P(SharedWindows, TheListsTakeTheDesktopsGridStyleWhenItNamesOne)
{
    struct Case
    {
        const char* option;
        bool styled;
    };
    // "Null", an empty text and an unknown name leave the grids without a style. " Green " shows
    // that blanks around a known name do not matter.
    for (const Case& c : {Case{"Null", false}, Case{"", false}, Case{"NoSuchStyle", false},
                          Case{"Blue", true}, Case{" Green ", true}}) {
        Opt.DefaultGridStyleName = QString::fromLatin1(c.option);
        TFNCAction receipts(nullptr, &year());
        // On the heap, because this window is made to delete itself after closing; it is never
        // shown or closed here, so the loop deletes it by hand.
        TFSearchBasket* basket = new TFSearchBasket(nullptr, &year());
        TFDefined_Value lookups(nullptr, &year());
        for (QWidget* window : {static_cast<QWidget*>(&receipts), static_cast<QWidget*>(basket),
                                static_cast<QWidget*>(&lookups)})
            for (auto* view : window->findChildren<tavrik::ui::GridView*>())
                EXPECT_EQ(!view->styleSheet().isEmpty(), c.styled)
                    << c.option << " " << window->objectName().toStdString();
        delete basket;
    }
    // Puts the global option back to a value that means no style.
    Opt.DefaultGridStyleName = QStringLiteral("Null");
}

TEST_P(SharedWindows, TheWebAndMailBoxesSwitchTheKeyboardOnTheWayInAndOut)
{
    const auto saved = TFTelPhone_NE::NextKeyboardLayout;
    QStringList switches;
    TFTelPhone_NE w(nullptr, &year());
    // Instead of changing the real keyboard layout, notes the box that has the focus at each
    // switch, which makes the failure message readable.
    TFTelPhone_NE::NextKeyboardLayout = [&] {
        switches << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
    };
    w.show();
    QApplication::setActiveWindow(&w); // offscreen no window is active by itself
    QCoreApplication::processEvents();
    // Forgets switches caused by showing the window, so that only the moves below are counted.
    switches.clear();
    for (QLineEdit* box : {w.E_NAME, w.E_WEB, w.E_MAIL, w.E_NAME_SHERKAT}) {
        box->setFocus();
        // Lets each move finish before the next one, so that the switches come one by one.
        QCoreApplication::processEvents();
    }
    // In to the web box, out of it into the mail box, out of that.
    EXPECT_EQ(switches.size(), 4) << switches.join(u',').toStdString();
    TFTelPhone_NE::NextKeyboardLayout = saved;
}

namespace {

// A report window's export: no writer for a tag that is none or a cancelled dialog; the text
// item writes its rows with ";" between the fields under the proposed name's dialog.
TEST(ReportExport, TheSaveDialogChoosesTheFileAndTheTextItemSeparatesBySemicolons)
{
    // This test has no fixture, so it brings its own answerer.
    test::ScriptedAnswerer answers;
    // Number 4 belongs to no export format: the answer is null, and no save dialog needs an
    // answer.
    EXPECT_EQ(app::ui::OpenReportExport(4, QStringLiteral("list"), QStringLiteral("T")), nullptr);
    // An empty file name plays a cancelled dialog, so even the valid number 0 gives no writer.
    answers.chooseSaveFile(QString());
    EXPECT_EQ(app::ui::OpenReportExport(0, QStringLiteral("list"), QStringLiteral("T")), nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    answers.chooseSaveFile(file);
    {
        // The writer lives only in this block; it is finished and destroyed before the file is
        // opened for reading.
        auto w = app::ui::OpenReportExport(2, QStringLiteral("list"), QStringLiteral("T"));
        ASSERT_NE(w, nullptr);
        w->addRow({{QStringLiteral("a")}, {QStringLiteral("b")}}, true);
        w->finish();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Looks for the row anywhere in the file, so a title or other lines around it do not matter.
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("a;b")));
}

} // namespace
