// The service invoice editor and its line dialog offscreen on both engines: each kind loads its
// own invoice of a shared number; editing changes a line's quantity through the line dialog and
// the save rewrites the invoice and closes; a save the server refuses keeps the window editing;
// the percent discount box rounds; the line dialog refuses a discount equal to the amount and
// takes a predefined note by its number and Insert; the direct note update checks the right.
#include "accounting/ui/UReviewActionSanad.h"
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "common/MoneyText.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/UEditBill_S.h"
#include "documents/ui/USearchKalaS.h"
#include "documents/ui/USelectKalaS.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/documents/ServiceFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::documents;
using tavrik::documents::ui::TFEditBill_S;
using tavrik::documents::ui::TFSearchKalaS;
using tavrik::documents::ui::TFSelectKalaS;

namespace {

class ServiceWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::PrepareServiceData(year());
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        m_saved = app::UserAccess;
        app::UserAccess = {};
        app::UserAccess.F_FO_Services.insert(app::FA_View);
        app::UserAccess.F_FO_Services.insert(app::FA_Edit);
        app::UserAccess.F_KH_Services.insert(app::FA_View);
        app::UserAccess.F_KH_Services.insert(app::FA_Edit);
        app::UserAccess.User_CanSeeTakhfifKolli_InFoS = true;
        app::UserAccess.User_CanSeeTax_InFoS = true;
        app::ActiveYearEditable = true;
        sale = test::IssueServiceInvoice(year(), EditBillSKind::EBS_FO, QStringLiteral("11030001"),
                                         {{"000001", "1", 100000}, {"000002", "2", 50000}});
        purchase = test::IssueServiceInvoice(year(), EditBillSKind::EBS_KH,
                                             QStringLiteral("31010001"), {{"000004", "1", 60000}});
    }
    void TearDown() override
    {
        app::UserAccess = m_saved;
        app::ActiveYearEditable = false;
        app::setErrorLogFileName(QString());
        DbTest::TearDown();
    }
    std::unique_ptr<TFEditBill_S> open(EditBillSKind k, int number)
    {
        auto w = std::make_unique<TFEditBill_S>(nullptr, year(), k);
        w->show();
        w->Edit1->setText(QString::number(number));
        w->Edit1Change();
        w->LoadByNumber();
        return w;
    }
    std::pair<Currency, Currency> voucherSums()
    {
        db::Query q(year(),
                    QStringLiteral("SELECT COALESCE(SUM(BEDEH), 0), COALESCE(SUM(BESTAN), 0) "
                                   "FROM Sanad S JOIN H_FS H ON H.H_FS_S_A_Num = S.Num "
                                   "WHERE H.H_FS_Kind = '1'"));
        EXPECT_TRUE(q.first());
        return {q.at(0).toCurrency(), q.at(1).toCurrency()};
    }
    int sale = 0, purchase = 0;
    QTemporaryDir m_dir;
    app::TAccess m_saved;
};

TEST_P(ServiceWindow, EachKindLoadsItsOwnInvoiceOfTheSameNumber)
{
    ASSERT_EQ(sale, purchase);
    test::ScriptedAnswerer answers;
    auto fo = open(EditBillSKind::EBS_FO, sale);
    auto kh = open(EditBillSKind::EBS_KH, purchase);
    EXPECT_EQ(fo->windowTitle(), u"اصلاح فاکتور فروش خدمات");
    EXPECT_EQ(kh->Label13->text(), u"مشخصات فروشنده:");
    EXPECT_EQ(fo->cxSumPrice->text(), u"200,000");
    EXPECT_EQ(fo->cxTotPrice->text(),
              u"212,000"); // 9000 + 3000 of tax and duty, none on the tax-0 service
    EXPECT_EQ(fo->Label12->text(), u"مشتری خدمات");
    EXPECT_EQ(fo->Tv_S->rowCount(), 2);
    EXPECT_FALSE(fo->Tv_S->isColumnHidden(3));
    EXPECT_EQ(kh->cxSumPrice->text(), u"60,000");
    EXPECT_EQ(kh->Tv_S->rowCount(), 1);
    EXPECT_TRUE(fo->dxButton3->isEnabled());
    // A number of no invoice empties the window with the kind's word.
    fo->Edit1->setText(QStringLiteral("77"));
    fo->Edit1Change();
    fo->LoadByNumber();
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_TRUE(answers.texts().last().startsWith(u"فاکتور فروش خدماتي با اين شماره"));
    EXPECT_EQ(fo->Tv_S->rowCount(), 0);
    fo->Edit1->setText(QStringLiteral("x1"));
    fo->LoadByNumber();
    EXPECT_EQ(answers.texts().last(), ServiceTexts::NotNumeric);
}

TEST_P(ServiceWindow, AChangedQuantitySavesAndClosesWithABalancedVoucher)
{
    test::ScriptedAnswerer answers;
    auto w = open(EditBillSKind::EBS_FO, sale);
    w->StartEdit();
    ASSERT_TRUE(w->editing()) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(w->Edit1->isReadOnly());
    EXPECT_FALSE(w->BtnSave->isEnabled());
    EXPECT_TRUE(w->Chk_AutoCalcTax->isChecked());
    w->Tv_S->setCurrentCell(0, 0);
    w->runLineDialog = [](TFSelectKalaS& d) {
        d.show();
        EXPECT_EQ(d.Ks_Qty->text(), u"1");
        d.Ks_Qty->setText(QStringLiteral("۳")); // a Persian three
        d.ValidateServiceLine();
        return d.result() == QDialog::Accepted;
    };
    w->ChangeLine();
    EXPECT_EQ(answers.texts().last(), ServiceTexts::LineChanged);
    EXPECT_EQ(w->cxSumPrice->text(), u"400,000");
    EXPECT_EQ(w->cxTotPrice->text(), u"436,000"); // 300000 x 12 %, none on the tax-0 service
    EXPECT_TRUE(w->BtnSave->isEnabled());
    const qint64 temp = w->TmpID_Edit_FS;
    w->SaveEditedServiceBill(false);
    EXPECT_TRUE(answers.texts().last().startsWith(u"فاکتور مورد نظر اصلاح شد"))
        << answers.texts().last().toStdString();
    EXPECT_FALSE(w->isVisible());
    const auto inv = LoadServiceInvoice(year(), sale, EditBillSKind::EBS_FO);
    ASSERT_TRUE(inv);
    EXPECT_EQ(inv->payable(), Currency::fromRials(436000));
    const auto s = voucherSums();
    EXPECT_EQ(s.first, s.second);
    // The server took the copy; closing did not touch another.
    EXPECT_FALSE(ReadCopyHeader(year(), temp));
}

TEST_P(ServiceWindow, ARefusedSaveKeepsTheWindowEditing)
{
    test::ScriptedAnswerer answers;
    auto w = open(EditBillSKind::EBS_FO, sale);
    w->StartEdit();
    ASSERT_TRUE(w->editing());
    // The percent box: 10 % of 200,000 and 2.5 % of it, rounded half away from zero.
    w->Pages->setCurrentIndex(1);
    w->CxPersentTakhfif->setText(QStringLiteral("2.5"));
    EXPECT_EQ(w->cxFactorTakhfif->text(), u"5000");
    w->CxPersentTakhfif->setText(QStringLiteral("0.0025"));
    EXPECT_EQ(w->cxFactorTakhfif->text(), u"5");
    EXPECT_EQ(w->cxTotPrice->text(), u"211,995");
    EXPECT_TRUE(w->BtnSave->isEnabled());
    // The voucher is registered meanwhile: Correction_F_S refuses and the copy stays.
    test::serviceExec(year(), "UPDATE HeadS SET Fiexd = 1");
    w->SaveEditedServiceBill(false);
    EXPECT_EQ(answers.texts().last(),
              QStringLiteral("سند حاوي فاکتور صادر شده است. شما قادر به حذف فاکتور نيستيد"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->editing());
    EXPECT_FALSE(w->CanSelectGuy);
    // Closing deletes the copy.
    const qint64 temp = w->TmpID_Edit_FS;
    w->close();
    EXPECT_FALSE(ReadCopyHeader(year(), temp));
}

TEST_P(ServiceWindow, TheLineDialogRefusesAFullDiscountAndTakesANoteByItsNumber)
{
    test::ScriptedAnswerer answers;
    TFSelectKalaS d(nullptr, year(), SelectedFSKind::S_FS_FO);
    d.show();
    d.SetValues(*Quantity::parse(QStringLiteral("2.5")), Currency::fromRials(1001),
                Currency::fromRials(2502), QStringLiteral("x"), {});
    EXPECT_EQ(d.T_MABLAGH_KOL->text(), u"0");
    d.ValidateServiceLine();
    EXPECT_EQ(answers.texts().last(),
              QStringLiteral("مبلغ تخفيف نمي توان بيشتر يا برابر با مبلغ كالا باشد"));
    EXPECT_NE(d.result(), QDialog::Accepted);
    // "12" and Insert: the sale-service note 12.
    d.Ks_Note->clear();
    d.Ks_Note->setFocus();
    QTest::keyClicks(d.Ks_Note, QStringLiteral("12"));
    QTest::keyClick(d.Ks_Note, Qt::Key_Insert);
    EXPECT_EQ(d.Ks_Note->text(), u"ارسال به منزل");
    // Typing the start of a note completes it; Backspace takes the completed tail away.
    d.Ks_Note->clear();
    d.Ks_Note->insert(QStringLiteral("بسته"));
    EXPECT_EQ(d.Ks_Note->text(), u"بسته بندی ویژه");
    QTest::keyClick(d.Ks_Note, Qt::Key_Backspace);
    EXPECT_EQ(d.Ks_Note->text(), u"بسته");
    // A purchase dialog offers the purchase notes.
    TFSelectKalaS p(nullptr, year(), SelectedFSKind::S_FS_KH);
    p.show();
    QTest::keyClicks(p.Ks_Note, QStringLiteral("12"));
    QTest::keyClick(p.Ks_Note, Qt::Key_Insert);
    EXPECT_EQ(p.Ks_Note->text(), u"حمل بار از انبار");
}

TEST_P(ServiceWindow, ALineAddedThroughThePickerAndTheDirectNoteNeedsTheRight)
{
    test::ScriptedAnswerer answers;
    auto w = open(EditBillSKind::EBS_FO, sale);
    w->StartEdit();
    ASSERT_TRUE(w->editing());
    w->runPicker = [](TFSearchKalaS& p) {
        p.show();
        // Sale services and those of both kinds; the purchase-only one is not offered.
        EXPECT_EQ(p.Grid->rowCount(), 3);
        p.Edit2->setText(QStringLiteral("000003"));
        for (int r = 0; r < p.Grid->rowCount(); ++r)
            if (p.Grid->item(r, 0)->text() == u"000003")
                p.Grid->setCurrentCell(r, 0);
        p.Choose();
        return p.result() == QDialog::Accepted;
    };
    w->runLineDialog = [](TFSelectKalaS& d) {
        d.show();
        EXPECT_EQ(d.Ks_Price->text(), u"70000"); // the sale price
        EXPECT_EQ(d.Ks_Note->text(), u"مشاوره");
        d.Ks_Qty->setText(QStringLiteral("2"));
        d.ValidateServiceLine();
        return d.result() == QDialog::Accepted;
    };
    w->AddLine();
    EXPECT_EQ(w->Tv_S->rowCount(), 3);
    EXPECT_EQ(w->cxSumPrice->text(), u"340,000");
    w->close();

    // Without the edit right the note is not written, in the window and in the service.
    app::UserAccess.F_FO_Services = {};
    app::UserAccess.F_FO_Services.insert(app::FA_View);
    auto v = open(EditBillSKind::EBS_FO, sale);
    v->UpdateServiceBillNote(); // opens the box
    v->cxTextEdit1->setText(QStringLiteral("بدون حق"));
    v->UpdateServiceBillNote();
    EXPECT_EQ(answers.texts().last(), ServiceTexts::NoRight);
    EXPECT_TRUE(LoadServiceInvoice(year(), sale, EditBillSKind::EBS_FO)->note.isEmpty());
    v->StartEdit();
    EXPECT_FALSE(v->editing());
}

TAVRIK_INSTANTIATE_DB_TEST(ServiceWindow);

} // namespace

namespace {

// The party is changed through the account-party picker, which offers the buyers under the
// sale's heading: the chosen person's account, name, phone and address stand in the header and
// the save writes the new party.
TEST_P(ServiceWindow, ThePartyIsChangedThroughThePicker)
{
    test::serviceExec(year(),
                      "INSERT INTO Guys (Guy_Code, G_Name, Tel, Addr, G_Kind) VALUES "
                      "('S2', 'خریدار دوم', '026', 'کرج', 0), ('S3', 'فروشنده', '', '', 1)");
    test::serviceExec(year(), "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('S2', '11030002'), "
                              "('S3', '11030003')");
    test::serviceExec(year(), "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                              "Has_Child) VALUES ('11030002', 'خریدار دوم', 4, 0)");
    test::ScriptedAnswerer answers;
    auto w = open(EditBillSKind::EBS_FO, sale);
    w->StartEdit();
    ASSERT_TRUE(w->CanSelectGuy);
    answers.answerMessage(mrYes);
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* picker =
            qobject_cast<app::ui::TFSelectTarafHesab*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        auto* m = picker->guysModel();
        const int code = m->source().columnIndex(QStringLiteral("Guy_Code"));
        for (int r = 0; r < m->rowCount(); ++r)
            offered << m->rawValue(r, code).toString();
        offered.sort();
        QTest::keyClicks(picker->Ed_GuysCode, QStringLiteral("S2"));
        QTest::keyClick(picker->Ed_GuysCode, Qt::Key_Return);
        QTest::keyClick(picker->cxGrid1, Qt::Key_Return);
    });
    w->ChangeParty();
    // The seller S3 is not offered for a sale; S1 and S2 are buyers.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_EQ(w->Label27->text(), QStringLiteral("11030002"));
    EXPECT_EQ(w->Label12->text(), QStringLiteral("خریدار دوم"));
    EXPECT_EQ(w->Label19->text(), QStringLiteral("026"));
    EXPECT_EQ(w->Label14->text(), QStringLiteral("کرج"));
    w->SaveEditedServiceBill(false);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT H_FS_AccTarafHesab FROM H_FS "
                                                       "WHERE H_FS_Kind = '1'"))
                  .toString(),
              QStringLiteral("11030002"));
}

} // namespace

namespace {

// The voucher articles of one invoice: only those its link id posted, balanced, with the
// accounts' names and the voucher number users see; the window totals them.
TEST_P(ServiceWindow, TheVoucherArticlesOfAnInvoiceAreItsOwnAndBalance)
{
    const auto linkOf = [&](const char* kind, int number) {
        db::Query q(year(), QStringLiteral("SELECT IdLinkNumber FROM H_FS WHERE H_FS_Kind = :K "
                                           "AND H_FS_Nu = :N"));
        q.bind(QStringLiteral("K"), QString::fromLatin1(kind)).bind(QStringLiteral("N"), number);
        EXPECT_TRUE(q.first());
        return q.at(0).toInt64();
    };
    const qint64 saleLink = linkOf("1", sale);
    const qint64 purchaseLink = linkOf("0", purchase);
    ASSERT_NE(saleLink, purchaseLink);
    const QList<app::ui::ActionArticle> rows = app::ui::ReadActionArticles(year(), saleLink);
    ASSERT_FALSE(rows.isEmpty());
    Currency debit, credit;
    for (const app::ui::ActionArticle& a : rows) {
        debit += a.debit;
        credit += a.credit;
        EXPECT_FALSE(a.accName.isEmpty()) << a.accCode.toStdString();
    }
    EXPECT_EQ(debit, credit);
    EXPECT_TRUE(debit > Currency());
    const int shown = db::Query::scalar(year(), QStringLiteral("SELECT M_Num FROM HeadS H JOIN "
                                                               "H_FS F ON F.H_FS_S_A_Num = H.A_Num "
                                                               "WHERE F.H_FS_Kind = '1'"))
                          .toInt();
    EXPECT_EQ(rows[0].voucher, shown);
    for (const app::ui::ActionArticle& a : app::ui::ReadActionArticles(year(), purchaseLink))
        EXPECT_NE(a.accCode, QStringLiteral("11030001"));

    app::ui::TFReviewActionSanad w(nullptr, year());
    EXPECT_EQ(w.load(saleLink, 9, sale), rows.size());
    EXPECT_EQ(w.Grid->rowCount(), rows.size());
    EXPECT_EQ(w.LblBedeh->text(), MoneyText(debit));
    EXPECT_EQ(w.LblBestan->text(), MoneyText(credit));
    EXPECT_TRUE(w.LblTitle->text().contains(QStringLiteral("فاکتور فروش خدمات")));
}

} // namespace

namespace {

// Types `name` into the shared form's main box once it shows, and confirms it.
void answerShareForm(const QString& name, bool decimal = false)
{
    QTimer::singleShot(0, [name, decimal] {
        auto* f = qobject_cast<app::TFShareForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        const bool unit = f->Unit && f->Unit->NAME_UNIT->isVisible();
        (unit ? f->Unit->NAME_UNIT : f->GroupS->Name_GroupS)->setText(name);
        if (decimal)
            f->Unit->RzRadioButton2->setChecked(true);
        if (unit)
            f->Unit->confirm();
        else
            f->GroupS->confirm();
    });
}

// The service item dialog makes groups and units through the shared form's pages: a group by
// New_KalaS_Group (a name taken twice refused with its message), a unit by the goods' own
// New_Unit, each chosen afterwards; without the create right nothing opens.
TEST_P(ServiceWindow, TheItemDialogMakesGroupsAndUnitsThroughTheSharedForm)
{
    test::ScriptedAnswerer answers;
    app::UserAccess.F_GroupS.insert(app::TI_Create);
    app::UserAccess.F_Unit.insert(app::TI_Create);
    documents::ui::TFKalaS_NE d(nullptr, year());
    d.show();
    answerShareForm(QStringLiteral("نصب و راه اندازی"));
    d.NewGroup();
    EXPECT_EQ(d.LookupGroupS->currentText(), QStringLiteral("نصب و راه اندازی"));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE "
                                                       "Ks_GName = 'نصب و راه اندازی'"))
                  .toInt(),
              1);
    answers.clear();
    answerShareForm(QStringLiteral("نصب و راه اندازی"));
    d.NewGroup();
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Ks_Group WHERE "
                                                       "Ks_GName = 'نصب و راه اندازی'"))
                  .toInt(),
              1);

    answerShareForm(QStringLiteral("نفر ساعت"), true);
    d.NewUnit();
    EXPECT_EQ(d.LookupUnitS->currentText(), QStringLiteral("نفر ساعت"));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT PointFlag FROM Unit1 WHERE Name = "
                                                       "'نفر ساعت'"))
                  .toInt(),
              1);

    app::UserAccess.F_Unit = {};
    answers.clear();
    d.NewUnit(); // refused before any form opens
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
