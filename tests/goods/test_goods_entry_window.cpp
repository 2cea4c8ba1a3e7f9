// The goods window offscreen on both engines: a goods item entered by keyboard and saved in
// continuous creation, the next one prepared (name, group, section, maker and units kept, the
// three prices zeroed, the next code proposed); Persian digits in the price boxes; the picture
// limits; Esc asks only after something was typed; the maker dialog's checks; the web
// description dialog.
#include "app/Access.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "goods/entry/GoodsEntry.h"
#include "goods/ui/entry/UKalaDialogs.h"
#include "goods/ui/entry/UKala_NE.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/Query.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;
namespace EWT = entry::EntryTexts;

namespace {

class GoodsWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', "
                                      "'مرکزی')"));
        year().execute(QStringLiteral(
            "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'لبنیات', "
            "NULL, 1), ('01001', 'شیر', '01', 2), ('96', 'سیستمی', NULL, 1)"));
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')"));
        year().execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES "
                                      "('62612345', 'کاله')"));
    }
    std::unique_ptr<TFKala_NE> window()
    {
        auto w = std::make_unique<TFKala_NE>(nullptr, year());
        w->FormKind = Fkala_New;
        w->CreateKalaContinuous = true;
        w->WarehouseList = QStringLiteral("ALL");
        w->FormInit();
        w->show();
        QApplication::processEvents();
        return w;
    }
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    // Typed one character at a time as the keyboard sends it, Persian letters and digits too.
    static void type(QWidget* w, const QString& text)
    {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &release);
        }
    }
    QString scalar(const QString& sql) { return db::Query::scalar(year(), sql).toString(); }
};

} // namespace

TEST_P(GoodsWindow, ContinuousCreationSavesAndPreparesTheNextGoods)
{
    auto w = window();
    // Groups from 95 on are not offered for new goods; the only maker, unit and warehouse are
    // chosen already.
    EXPECT_EQ(w->LookupGroup->count(), 1);
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("62612345"));
    EXPECT_EQ(w->LookupUnit1->currentText(), QStringLiteral("عدد"));
    EXPECT_EQ(w->Warehouses->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupGroup);

    // Group, section, then the name by Enter.
    w->LookupGroup->setCurrentIndex(0);
    key(w->LookupGroup, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupItem);
    key(w->LookupItem, Qt::Key_Return);
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000001"));
    EXPECT_EQ(QApplication::focusWidget(), w->LookupSazandeh);
    key(w->LookupSazandeh, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->cxKalaName);
    type(w->cxKalaName, QStringLiteral("شیر کم چرب"));
    key(w->cxKalaName, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->LookupUnit1);
    key(w->LookupUnit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->CxKalaCodeUser);
    // F2 in the user code makes the maker's barcode, into both boxes.
    key(w->CxKalaCodeUser, Qt::Key_F2);
    EXPECT_EQ(w->cxBarCode->text(), QStringLiteral("6261234500016"));
    EXPECT_EQ(w->CxKalaCodeUser->text(), QStringLiteral("6261234500016"));
    key(w->CxKalaCodeUser, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->K_PriceKh);
    // Prices in Persian and Arabic-Indic digits.
    type(w->K_PriceKh, QStringLiteral("۱۰۰۰"));
    key(w->K_PriceKh, Qt::Key_Return);
    type(w->K_PriceFo, QStringLiteral("١٢٠٠"));
    key(w->K_PriceFo, Qt::Key_Return);
    type(w->K_PriceRetail, QStringLiteral("1300"));
    key(w->K_PriceRetail, Qt::Key_Return);
    type(w->K_PriceFo2, QStringLiteral("1400"));
    {
        test::ScriptedAnswerer answers;
        key(w->K_PriceFo2, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Created});
    }
    db::Query q(year(), QStringLiteral("SELECT K_Name1, Barcode, K_CodeUser, K_PrKH, K_PrFo, "
                                       "K_PrRe, P_Fo2, M_Code, U_Code1, K_GI FROM KalaId WHERE "
                                       "K_Code = '01-001-00000001'"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.at(0).toString(), QStringLiteral("شیر کم چرب"));
    EXPECT_EQ(q.at(1).toString(), QStringLiteral("6261234500016"));
    EXPECT_EQ(q.at(2).toString(), QStringLiteral("6261234500016"));
    EXPECT_EQ(q.at(3).toCurrency(), Currency::fromRials(1000));
    EXPECT_EQ(q.at(4).toCurrency(), Currency::fromRials(1200));
    EXPECT_EQ(q.at(5).toCurrency(), Currency::fromRials(1300));
    EXPECT_EQ(q.at(6).toCurrency(), Currency::fromRials(1400));
    EXPECT_EQ(q.at(7).toString(), QStringLiteral("62612345"));
    EXPECT_EQ(q.at(8).toInt(), 1);
    EXPECT_EQ(q.at(9).toString(), QStringLiteral("01001"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = "
                                    "'01-001-00000001' AND A_Code = '001'")),
              QStringLiteral("1"));

    // The next one: name, group, section, maker and unit kept, three prices zeroed, codes
    // cleared, the next code proposed, the name focused.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->cxKalaName->text(), QStringLiteral("شیر کم چرب"));
    EXPECT_EQ(QApplication::focusWidget(), w->cxKalaName);
    EXPECT_EQ(w->LookupGroup->currentData().toString(), QStringLiteral("01"));
    EXPECT_EQ(w->LookupItem->currentData().toString(), QStringLiteral("01001"));
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("62612345"));
    EXPECT_EQ(w->LookupUnit1->currentData().toString(), QStringLiteral("1"));
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000002"));
    EXPECT_TRUE(w->cxBarCode->text().isEmpty());
    EXPECT_TRUE(w->CxKalaCodeUser->text().isEmpty());
    for (auto* p : {w->K_PriceKh, w->K_PriceFo, w->K_PriceRetail})
        EXPECT_TRUE(p->currency().value_or(Currency::fromRials(1)).isZero())
            << p->objectName().toStdString();
    EXPECT_EQ(w->K_PriceFo2->currency(), Currency::fromRials(1400));

    // The same name again is the server's refusal; the entry stays.
    {
        test::ScriptedAnswerer answers;
        key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::DupName});
    }
    EXPECT_EQ(w->cxKalaCode->text(), QStringLiteral("01-001-00000002"));
    w->cxKalaName->setText(QStringLiteral("شیر پرچرب"));
    {
        test::ScriptedAnswerer answers;
        key(w->cxKalaName, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Created});
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId")), QStringLiteral("2"));
    // Esc asks now (a name is typed); No keeps the window.
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo);
        key(w->cxKalaName, Qt::Key_Escape);
        EXPECT_EQ(answers.texts(), QStringList{EWT::Unsaved});
    }
    EXPECT_TRUE(w->isVisible());
}

TEST_P(GoodsWindow, EscAsksOnlyAfterSomethingWasTyped)
{
    auto w = window();
    {
        test::ScriptedAnswerer answers;
        key(w->LookupGroup, Qt::Key_Escape);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    EXPECT_EQ(w->result(), mrAbort);
    w = window();
    w->cxKalaName->setText(QStringLiteral("x"));
    {
        test::ScriptedAnswerer answers;
        w->Btn_Cancel->click();
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    EXPECT_EQ(w->result(), mrCancel);
}

TEST_P(GoodsWindow, ThePictureIsHeldToItsSizeAndTheWebStoreLimits)
{
    auto w = window();
    QTemporaryDir dir;
    auto picture = [&dir](const char* name, int side, int padTo) {
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = dir.filePath(QString::fromLatin1(name));
        img.save(path, "PNG");
        QFile f(path);
        f.open(QIODevice::Append);
        f.write(QByteArray(int(padTo - f.size()), '\0'));
        return path;
    };
    test::ScriptedAnswerer answers;
    EXPECT_TRUE(w->TakePicture(picture("limit.png", 10, 51200)));
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(w->Entry().picture.bytes.size(), 51200);
    EXPECT_EQ(w->Entry().picture.type, QStringLiteral("png"));
    EXPECT_FALSE(w->TakePicture(picture("over.png", 10, 51201)));
    EXPECT_TRUE(w->Entry().picture.isNull());
    EXPECT_FALSE(w->TakePicture(picture("wide.png", 321, 0)));
    EXPECT_EQ(answers.texts(), (QStringList{master::PictureTexts::TooLarge, EWT::PictureSize}));
}

TEST_P(GoodsWindow, TheMakerDialogChecksAndTheMakerIsChosenAfterwards)
{
    app::TAccess keep = app::UserAccess;
    app::UserAccess.F_Sazandeh = {app::TI_Create};
    auto w = window();
    w->LookupSazandeh->setFocus();
    test::ScriptedAnswerer answers;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFSazandeh_NE*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->EdName->setText(QStringLiteral("پاک"));
        QTest::keyClicks(d->EdMCode, QStringLiteral("12a34567"));
        EXPECT_EQ(d->EdMCode->text(), QStringLiteral("1234567"));
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClicks(d->EdMCode, QStringLiteral("8"));
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
    });
    key(w->LookupSazandeh, Qt::Key_F2);
    EXPECT_EQ(answers.texts(), (QStringList{EWT::MakerCodeLength, EWT::MakerCreated}));
    EXPECT_EQ(w->LookupSazandeh->currentData().toString(), QStringLiteral("12345678"));
    app::UserAccess = keep;
}

TEST_P(GoodsWindow, TheTaxIdentifierIsPickedByTypedWords)
{
    QTemporaryDir dir;
    {
        QFile empty(dir.filePath(QStringLiteral("TaxGoods.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        db::ConnectionSettings s;
        s.dataFolder = dir.path();
        s.database = QStringLiteral("TaxGoods");
        db::Connection local(s);
        local.open();
        local.execute(QStringLiteral("CREATE TABLE TblExcelTax (id VARCHAR(20), \"Desc\" "
                                     "VARCHAR(250), Tax NUMERIC, Taxable INTEGER)"));
        local.execute(QStringLiteral("INSERT INTO TblExcelTax VALUES ('2710000', 'Milk low fat', "
                                     "9, 1), ('2710001', 'Bread', 0, 0)"));
    }
    auto w = window();
    w->TaxGoodsFile = dir.filePath(QStringLiteral("TaxGoods.db"));
    test::ScriptedAnswerer answers;
    QTimer::singleShot(0, [] {
        QWidget* pick = QApplication::activeModalWidget();
        ASSERT_TRUE(pick);
        auto* filter = pick->findChild<QLineEdit*>(QStringLiteral("TaxFilter"));
        auto* list = pick->findChild<QTableWidget*>(QStringLiteral("TaxList"));
        ASSERT_TRUE(filter && list);
        EXPECT_EQ(list->rowCount(), 2);
        QTest::keyClicks(filter, QStringLiteral("fat milk"));
        EXPECT_EQ(list->rowCount(), 1);
        QTest::keyClick(filter, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Return);
    });
    w->Btn_TaxPick->click();
    EXPECT_EQ(w->Cx_TaxCode->text(), QStringLiteral("2710000"));
    EXPECT_EQ(w->Cx_TaxName->text(), QStringLiteral("Milk low fat"));
    EXPECT_TRUE(w->Ch_KalaHasTax->isChecked());
    EXPECT_EQ(w->Entry().taxRate, Currency::fromRials(9));
    EXPECT_EQ(answers.texts(), QStringList{EWT::TaxAssigned});
}

TEST_P(GoodsWindow, AfterAWarehouseActionEveryWarehouseIsMarkedAgain)
{
    year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('002', 'شعبه')"));
    const app::TAccess keep = app::UserAccess;
    app::UserAccess.F_Anbar = {};
    auto w = window();
    ASSERT_EQ(w->Warehouses->rowCount(), 2);
    EXPECT_EQ(w->Warehouses->item(0, 0)->checkState(), Qt::Unchecked);
    w->Warehouses->setCurrentCell(1, 1);
    {
        // A deletion refused for want of the right changes nothing.
        test::ScriptedAnswerer answers;
        w->DeleteAnbarClick();
        EXPECT_EQ(answers.texts(), QStringList{goods::master::NoRightText});
    }
    EXPECT_EQ(w->Warehouses->item(1, 0)->checkState(), Qt::Unchecked);
    app::UserAccess.F_Anbar = {app::TI_Delete};
    {
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo);
        w->DeleteAnbarClick();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AnbarId")), QStringLiteral("2"));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(w->Warehouses->item(r, 0)->checkState(), Qt::Checked) << r;
    app::UserAccess = keep;
}

TEST(GoodsWebDialog, TheDescriptionIsRequiredAndEscNeverAsks)
{
    TFkalaWeb_NE d(nullptr);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d.Cx_Rate);
    EXPECT_EQ(d.Cx_Rate->value(), 1);
    EXPECT_EQ(d.Cx_Rate->maximum(), 5);
    {
        test::ScriptedAnswerer answers;
        QTest::keyClick(d.Cx_Rate, Qt::Key_Return);
        EXPECT_EQ(answers.texts(), QStringList{EWT::NoWebDesc});
    }
    EXPECT_TRUE(d.isVisible());
    d.Cx_Desc->setPlainText(QStringLiteral("   "));
    QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(d.result(), mrOk);
    TFkalaWeb_NE e(nullptr);
    e.show();
    e.Cx_Desc->setPlainText(QStringLiteral("x"));
    test::ScriptedAnswerer none;
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_EQ(e.result(), mrCancel);
    EXPECT_TRUE(none.texts().isEmpty());
}

TAVRIK_INSTANTIATE_DB_TEST(GoodsWindow);
