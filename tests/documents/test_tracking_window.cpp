// The tracking dialogs offscreen on both engines: a complete line or a request of 0 closes the
// batches and serials dialogs at once with OK; the serials dialog generates the missing
// serials and imports a workbook counting the refused rows; cancelling a new model's quantity
// dialog removes the colours entered for it; the models and colours dialogs open the goods
// masters' windows and create models and colours under their rights; the detail viewer shows a
// line's rows only.
#include "app/Access.h"
#include "documents/ui/UFactorExp.h"
#include "documents/ui/UFactorModel.h"
#include "documents/ui/UFactorSerial.h"
#include "documents/ui/USeletedKala_Detail.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/master/UKala_Model.h"
#include "goods/ui/master/UModel_NE.h"
#include "platform/report/TableExport.h"
#include "tests/documents/TrackingFixture.h"
#include "tests/support/WhenShown.h"
#include "tests/support/ZipWriter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace tavrik;
using namespace tavrik::documents;
using namespace tavrik::documents::ui;
using db::Query;

namespace {

using tavrik::test::WhenShown;

class TrackingWindow : public test::TrackingDbTest
{
protected:
    // Fills the contract of `d` for a line of `goods`.
    void contract(TrackingDialog& d, const char* goods, const char* request, SF_kind k)
    {
        d.TmpFactorId = header;
        d.TmpDetailRowID = 0;
        d.Selected_ACode = QStringLiteral("001");
        d.Selected_KCode = QString::fromLatin1(goods);
        d.EdRequest = qty(request);
        d.context = kind(k);
    }
    // Runs the dialog modally; a dialog still open after a while is closed and counted as such.
    int run(QDialog& d)
    {
        bool stuck = false;
        QTimer::singleShot(5000, &d, [&] {
            stuck = true;
            d.done(QDialog::Rejected);
        });
        const int r = d.exec();
        EXPECT_FALSE(stuck) << "the dialog did not close by itself";
        return r;
    }
};

TEST_P(TrackingWindow, CompleteOrEmptyLinesCloseAtOnceWithOk)
{
    test::ScriptedAnswerer answers;
    // A request of 0 with no rows, and a line whose batches or serials already add up.
    for (const char* request : {"0", "2"}) {
        header = newHeader();
        if (qty(request) > Quantity()) {
            TrackingStore s(year(), kind(SF_kind::SF_FO), line("7201", request));
            ASSERT_TRUE(s.AddStockBatch(s.StockBatches().at(0), qty(request), QString(), [] {
                             return BatchMerge::Add;
                         }).stored);
            TrackingStore t(year(), kind(SF_kind::SF_FO), line("7202", request));
            for (const SerialRow& r : t.PickSerials(QString(), 2))
                ASSERT_TRUE(t.AddStockSerial(r, QString()).stored);
        }
        for (bool serials : {false, true}) {
            std::unique_ptr<TrackingDialog> d;
            if (serials)
                d = std::make_unique<TFFactorSerial>(nullptr, year());
            else
                d = std::make_unique<TFFactorExp>(nullptr, year());
            contract(*d, serials ? "7202" : "7201", request, SF_kind::SF_FO);
            EXPECT_EQ(run(*d), QDialog::Accepted) << request << serials;
        }
    }
    EXPECT_EQ(answers.shown().size(), 0);
}

TEST_P(TrackingWindow, TheBatchesDialogAsksBeforeLeavingIncompleteAndPicksByKeyboard)
{
    test::ScriptedAnswerer answers;
    TFFactorExp d(nullptr, year());
    contract(d, "7201", "3", SF_kind::SF_FO);
    d.show();
    QApplication::processEvents();
    ASSERT_EQ(d.TvStock->rowCount(), 2);
    // Esc with nothing picked asks; No keeps the dialog.
    answers.answerMessage(mrNo);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(answers.texts().value(0), TrackingTexts::ExpLeaveQuestion);
    // The quantity dialog of the picked batch is answered by keys as it opens.
    QTimer::singleShot(0, [] {
        QWidget* q = QApplication::activeModalWidget();
        ASSERT_TRUE(q);
        auto* box = q->findChild<QLineEdit*>(QStringLiteral("cxCurrencyEdit1"));
        ASSERT_TRUE(box);
        box->setText(QStringLiteral("۳")); // Persian digits are read as typed
        QTest::keyClick(box, Qt::Key_Return);
        auto* note = q->findChild<QLineEdit*>(QStringLiteral("cxTextEdit3"));
        QTest::keyClick(note, Qt::Key_Return);
    });
    d.TvStock->setFocus();
    d.TvStock->setCurrentCell(0, 0);
    QTest::keyClick(d.TvStock, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted) << "complete: closed with OK";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Exp WHERE BatchNo = 'VC-1403-01' AND "
                                   "Qty = 3")),
              1);
}

QString workbook(const QString& dir, const QStringList& columnA)
{
    const QString path = dir + QStringLiteral("/list.xlsx");
    test::ZipWriter zip(path);
    EXPECT_TRUE(zip.isOpen());
    const auto put = [&zip](const char* name, const QByteArray& data) {
        EXPECT_TRUE(zip.put(name, data));
    };
    put("xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" id=\"rId1\"/></sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>");
    QByteArray sheet = "<worksheet><sheetData>";
    for (int i = 0; i < columnA.size(); ++i) {
        const QByteArray r = QByteArray::number(i + 1);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" +
                 columnA.at(i).toUtf8() + "</t></is></c></row>";
    }
    put("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
    return path;
}

TEST_P(TrackingWindow, TheSerialsDialogImportsAndGeneratesThroughTheSameChecks)
{
    test::ScriptedAnswerer answers;
    QTemporaryDir dir;
    // Read from the bottom, three rows for a request of 3: NEW-3, a known serial, an empty
    // cell; row 1 is never read.
    const QString path =
        workbook(dir.path(), {QStringLiteral("NEW-1"), QString(), QStringLiteral("TEL-0001"),
                              QStringLiteral("NEW-3")});
    TFFactorSerial d(nullptr, year());
    contract(d, "7202", "3", SF_kind::SF_KH);
    d.page = TrackingPage::New;
    d.chooseWorkbook = [path] { return path; };
    d.show();
    QApplication::processEvents();
    QTest::keyClick(d.CxSerialNu, Qt::Key_F5);
    EXPECT_EQ(d.EdSelectedR->text(), u"1");
    EXPECT_EQ(
        answers.texts(),
        (QStringList{QStringLiteral("اين شماره سريال قبلا در سيستم وارد شده است و تکراري مي باشد."),
                     QStringLiteral("شماره سريال را وارد نمائيد")}));
    // F2 generates the two still missing; the dialog closes with OK when complete.
    answers.clear();
    QTest::keyClick(d.CxSerialNu, Qt::Key_F2);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    Query q(year(), QStringLiteral("SELECT SerialNu FROM Tmp_Serial WHERE SerialNu <> 'NEW-3' "
                                   "ORDER BY SerialNu"));
    q.exec();
    QStringList generated;
    while (q.next())
        generated << q.at(0).toString();
    ASSERT_EQ(generated.size(), 2);
    EXPECT_EQ(generated.at(0).size(), generated.at(1).size());
    EXPECT_TRUE(generated.at(0).endsWith(u"A0001"));
    EXPECT_TRUE(generated.at(1).endsWith(u"A0002"));
}

TEST_P(TrackingWindow, CancellingANewModelRemovesItsColours)
{
    test::ScriptedAnswerer answers;
    exec(year(), "INSERT INTO Model (M_Code, M_Name, Has_Color) VALUES ('M1', 'طرح یک', 1)");
    TFFactorModel models(nullptr, year());
    contract(models, "0001", "4", SF_kind::SF_KH);
    ASSERT_TRUE(
        models.store().SaveColorQuantity(QStringLiteral("M1"), 0, QStringLiteral("C1"), qty("2")));
    TrackingStore::ModelRow m;
    m.M_Code = QStringLiteral("M1");
    m.Has_Color = true;
    TFSelectModel d(nullptr, models, m);
    d.reject();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Color")), 0);
}

// The models dialog's buttons: the goods' models window and a new model, given to the goods when
// the user says so and only when it is of the goods' maker; the colours dialog's: the colours of
// models window and a new colour given to the model. Each checks its right before anything opens.
TEST_P(TrackingWindow, TheLineDialogsAssignAndCreateModelsAndColours)
{
    namespace GT = goods::master::ModelTexts;
    exec(year(), "INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('MK1', 'سازنده یک'), ('MK2', "
                 "'سازنده دو')");
    exec(year(), "UPDATE KalaId SET M_Code = 'MK1' WHERE K_Code = '0001'");
    app::UserAccess = app::TAccess();
    test::ScriptedAnswerer answers;
    TFFactorModel models(nullptr, year());
    contract(models, "0001", "4", SF_kind::SF_KH);
    models.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&models));

    // Without the rights: the texts, and no window.
    models.BtnAssignModel->click();
    models.BtnNewModel->click();
    EXPECT_EQ(answers.texts(), (QStringList{TrackingTexts::NoAccess, goods::master::NoRightText}));

    app::UserAccess.F_KalaModel = true;
    app::UserAccess.F_ModelColor = true;
    app::UserAccess.F_Model = {app::TI_Create};
    app::UserAccess.F_Color = {app::TI_Create};
    QString shownFor;
    WhenShown<goods::ui::TFKala_Model>([&shownFor](goods::ui::TFKala_Model* w) {
        shownFor = w->Selected_KCode + u'/' + w->Sazandeh_Code;
        w->reject();
    });
    models.BtnAssignModel->click();
    EXPECT_EQ(shownFor, QStringLiteral("0001/MK1"));
    EXPECT_TRUE(models.focusWidget() == models.cxTextEdit2);

    // A new model: the editor comes with the goods' maker; Yes gives the model to the goods.
    // The same under the other maker is created and not given.
    struct Case
    {
        const char* name;
        const char* maker; // chosen in the editor, or null to keep the preset one
        bool given;
    } cases[] = {{"طرح نو", nullptr, true}, {"طرح دیگر", "MK2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        answers.answerMessage(mrYes);
        QString preset;
        WhenShown<goods::ui::TFModel_NE>([&c, &preset](goods::ui::TFModel_NE* d) {
            preset = d->makerCode();
            if (c.maker)
                d->setMaker(QString::fromLatin1(c.maker));
            d->Edit1->setText(QString::fromUtf8(c.name));
            d->RB_Yes->setChecked(true);
            d->Btn_Ok->click();
        });
        models.BtnNewModel->click();
        EXPECT_EQ(preset, QStringLiteral("MK1"));
        const QString code = *goods::master::FindModelCodeByName(
            year(), QString::fromUtf8(c.name), QString::fromLatin1(c.maker ? c.maker : "MK1"));
        const int rows = count(QStringLiteral("SELECT COUNT(*) FROM Model_Inventory WHERE K_Code = "
                                              "'0001' AND M_Code = '%1'")
                                   .arg(code));
        if (c.given) {
            EXPECT_EQ(answers.texts(),
                      (QStringList{TrackingTexts::AssignNewModelQuestion, GT::OneAssigned}));
            EXPECT_GT(rows, 0);
            ASSERT_GE(models.TvExisting->currentRow(), 0);
            EXPECT_EQ(models.TvExisting->item(models.TvExisting->currentRow(), 0)->text(), code);
            EXPECT_TRUE(models.focusWidget() == models.TvExisting);
        } else {
            EXPECT_EQ(answers.texts(), QStringList{TrackingTexts::AssignNewModelQuestion});
            EXPECT_EQ(rows, 0);
            EXPECT_TRUE(models.focusWidget() == models.cxTextEdit2);
        }
    }
    answers.answerMessage(mrYes); // leaving the incomplete line
    models.close();

    // A new colour of the new model's row: Yes gives it to the model; a name in use says so and
    // asks nothing.
    const QString model = *goods::master::FindModelCodeByName(year(), QStringLiteral("طرح نو"),
                                                              QStringLiteral("MK1"));
    TFFactorColor colours(nullptr, year());
    contract(colours, "0001", "2", SF_kind::SF_KH);
    colours.Selected_MCode = model;
    colours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&colours));
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        answers.clear();
        answers.answerMessage(mrYes);
        WhenShown<goods::ui::TFColor_NE>([](goods::ui::TFColor_NE* d) {
            d->Edit1->setText(QStringLiteral("لاجوردی"));
            d->Btn_Ok->click();
        });
        colours.BtnNewColor->click();
        if (again) {
            EXPECT_EQ(answers.texts(), QStringList{GT::DupColourName});
            continue;
        }
        EXPECT_EQ(answers.texts(), (QStringList{TrackingTexts::AssignNewColourQuestion,
                                                TrackingTexts::NewColourAssigned}));
        const QString colour =
            *goods::master::FindColorCodeByName(year(), QStringLiteral("لاجوردی"));
        EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM Color_Model_Inventory WHERE M_Code = "
                                       "'%1' AND C_Code = '%2'")
                            .arg(model, colour)),
                  0);
        ASSERT_GE(colours.TvExisting->currentRow(), 0);
        EXPECT_EQ(colours.TvExisting->item(colours.TvExisting->currentRow(), 0)->text(), colour);
    }
    bool opened = false;
    WhenShown<goods::ui::TFModel_Color>([&opened](goods::ui::TFModel_Color* w) {
        opened = true;
        w->reject();
    });
    colours.BtnAssignColor->click();
    EXPECT_TRUE(opened);
    app::UserAccess = app::TAccess();
}

TEST_P(TrackingWindow, TheViewerShowsTheLinesRowsAndEachModelWithItsColours)
{
    exec(year(), "INSERT INTO Model (M_Code, M_Name, Has_Color) VALUES ('M1', 'طرح یک', 1), "
                 "('M2', 'طرح دو', 1)");
    TrackingStore a(year(), kind(SF_kind::SF_KH), line("0001", "5", 11));
    TrackingStore b(year(), kind(SF_kind::SF_KH), line("0001", "5", 12));
    const qint64 m1 = a.SaveModelQuantity(QStringLiteral("M1"), qty("3"));
    const qint64 m2 = b.SaveModelQuantity(QStringLiteral("M2"), qty("5"));
    a.SaveColorQuantity(QStringLiteral("M1"), m1, QStringLiteral("C1"), qty("3"));
    b.SaveColorQuantity(QStringLiteral("M2"), m2, QStringLiteral("C2"), qty("5"));
    TFSeletedKala_Detail v(nullptr, year());
    v.SKD_FormKind = SKD_TmpModel;
    v.ShowKalaDetail(11, header);
    ASSERT_EQ(v.TvModel->topLevelItemCount(), 1);
    EXPECT_EQ(v.TvModel->topLevelItem(0)->text(0), u"M1");
    ASSERT_EQ(v.TvModel->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(v.TvModel->topLevelItem(0)->child(0)->text(0), u"C1");
    // A caller by class name hands the line; the serials of the line show.
    TrackingStore s(year(), kind(SF_kind::SF_KH), line("7202", "1", 13));
    ASSERT_EQ(s.InsertSerialRow({0, QStringLiteral("Z-1"), QStringLiteral("1403/01/01"),
                                 QStringLiteral("1404/01/01")}),
              1);
    TFSeletedKala_Detail w(nullptr, year());
    app::LineDetailArgs args;
    args.kind = QStringLiteral("SKD_TmpSerial");
    args.headerId = header;
    args.lineRowId = 13;
    args.goodsName = QStringLiteral("گوشی");
    w.setArgs(args);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.TvSerial->rowCount(), 1);
    EXPECT_EQ(w.TvSerial->item(0, 0)->text(), u"Z-1");
    EXPECT_EQ(w.LbKalaName->text(), u"گوشی");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TAVRIK_INSTANTIATE_DB_TEST(TrackingWindow);

} // namespace

// The serial import reads workbooks and the lists' export writes them, in one program: a list
// exported as xlsx reads back, so neither zip library's functions stand in for the other's.
TEST(TrackingWorkbooks, AListExportedAsXlsxReadsBackThroughTheImport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exported.xlsx"));
    auto w = report::openTableWriter(report::TableFormat::Xlsx, path, QStringLiteral("سريال"), true,
                                     u';');
    for (const char* serial : {"S-1", "S-2", "S-3"})
        w->addRow({report::TableCell{QString::fromLatin1(serial)}, report::TableCell{}}, false);
    w->finish();
    QString error;
    const auto column = ReadXlsxFirstColumnBottomUp(path, 10, &error);
    ASSERT_TRUE(column) << error.toStdString();
    EXPECT_EQ(*column,
              QStringList({QStringLiteral("S-3"), QStringLiteral("S-2"), QStringLiteral("S-1")}));
}
