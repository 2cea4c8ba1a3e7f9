// The report windows offscreen: the variant chooser, the fax window, the preview (modal over the
// window that asked for it) and the designer.
#include "app/report/ReportTexts.h"
#include "app/report/ui/QtReportFrontEnd.h"
#include "app/report/ui/USelectReport.h"
#include "app/report/ui/USendFax.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::test::reportFromXml;
using tavrik::test::ReportSupportTest;

namespace {

// Runs `act` on the modal chooser once it is up.
void whenChooserShows(const std::function<void(TFSelectReport&)>& act)
{
    // The zero timer fires once an event loop runs, which here is the loop of the modal chooser.
    // It must therefore be set before the call that opens the chooser. The action is captured by
    // value, because this function has returned by the time it runs.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<TFSelectReport*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "the chooser is not shown";
            return;
        }
        act(*dlg);
    });
}

// The real Qt front end replaces the recording one of the base fixture, while the database, the
// folders and the scripted message answers stay the same.
class ReportWindows : public ReportSupportTest
{
protected:
    void SetUp() override
    {
        ReportSupportTest::SetUp();
        // The printer hooks are static members of the chooser. Fixed names make the tests
        // independent of the printers installed on the machine.
        TFSelectReport::Printers = [] {
            return QStringList{QStringLiteral("Laser1"), QStringLiteral("Receipt")};
        };
        TFSelectReport::DefaultPrinter = [] { return QStringLiteral("Receipt"); };
        // This comes after the base SetUp and uses its temporary folder: a subfolder Tif for the
        // fax window's images and the folder itself for the report images.
        qtFront = std::make_unique<QtReportFrontEnd>(
            &mainWindow, tmp.filePath(QStringLiteral("Tif")), tmp.path());
        support.setFrontEnd(qtFront.get());
    }
    void TearDown() override
    {
        // Static hooks outlive the test, so they are reset here or the next test would see these
        // printers.
        TFSelectReport::Printers = nullptr;
        TFSelectReport::DefaultPrinter = nullptr;
        ReportSupportTest::TearDown();
    }
    QMainWindow mainWindow;
    // Declared after mainWindow and so destroyed before it, since the front end holds a pointer to
    // that window.
    std::unique_ptr<QtReportFrontEnd> qtFront;
};

} // namespace

// The chooser runs in its own event loop inside CreateSelectReport, so each step first queues what
// the user does and then makes the call.
TEST_P(ReportWindows, ChooserOnlyWhenThereAreVariants)
{
    // Not stored at all, and stored without variants: no window, the base prints.
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S.fr3");
    const qint64 base = storeRow(QStringLiteral("Factor_S"));
    TFSelectReport plain(&mainWindow);
    // Init finds the stored base and fills MasterRepId even though no window is needed.
    plain.Init(master(), 1, QStringLiteral("Factor_S"));
    EXPECT_FALSE(plain.wasShown());
    EXPECT_EQ(plain.MasterRepId, base);
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S.fr3");

    // One variant: two rows, the base first; choosing the variant takes the printer too.
    storeRow(QStringLiteral("Factor_S0001"), QStringLiteral("Factor_S"), base);
    // Both variables are filled inside the chooser's event loop and checked after the call has
    // returned.
    int rows = 0;
    QStringList names;
    whenChooserShows([&](TFSelectReport& d) {
        rows = d.grid()->rowCount();
        for (int i = 0; i < rows; ++i)
            names << d.grid()->item(i, 2)->text();
        EXPECT_EQ(d.windowTitle(), u"انتخاب گزارش");
        EXPECT_EQ(d.grid()->horizontalHeaderItem(0)->text(), u"توضيح");
        EXPECT_EQ(d.printerList()->currentText(), u"Receipt") << "the default printer is shown";
        EXPECT_EQ(d.grid()->currentRow(), 0);
        // The variant is in row 1, below the base. The printer is changed away from the
        // preselected one, so the result can't come from the default.
        d.grid()->setCurrentCell(1, 0);
        d.printerList()->setCurrentText(QStringLiteral("Laser1"));
        d.findChild<QPushButton*>(QStringLiteral("btnSelect"))->click();
    });
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S0001.fr3");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Factor_S"), QStringLiteral("Factor_S0001")}));
    EXPECT_EQ(support.PrinterName, u"Laser1");

    // Cancel prints the base on the default printer.
    support.PrinterName.clear();
    whenChooserShows([](TFSelectReport& d) {
        // The variant is selected before cancelling, to show that a mere selection has no effect.
        d.grid()->setCurrentCell(1, 0);
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S.fr3");
    EXPECT_TRUE(support.PrinterName.isEmpty());

    // Keys: Enter in the grid goes to the printer list, Enter there chooses; Escape cancels.
    whenChooserShows([](TFSelectReport& d) {
        d.grid()->setCurrentCell(1, 0);
        QTest::keyClick(d.grid(), Qt::Key_Return);
        // Return moves on to the printer list and may open its popup. The popup is closed so that
        // the next key reaches the list itself.
        d.printerList()->hidePopup();
        EXPECT_EQ(d.focusWidget(), d.printerList());
        QTest::keyClick(d.printerList(), Qt::Key_Return);
    });
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S0001.fr3");
    whenChooserShows([](TFSelectReport& d) { QTest::keyClick(d.grid(), Qt::Key_Escape); });
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S.fr3");
}

// The window clears TIFF files out of two folders when it closes. Other files, and folders whose
// name merely ends in .tif, must survive.
TEST_P(ReportWindows, ClosingTheFaxWindowDeletesTheReportImages)
{
    writeTemplate(QStringLiteral("Factor_S"));
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    // This writes Factor_S.tif to the folder for report images, giving the window something real
    // to delete.
    support.CreateTifFile(QStringLiteral("Factor_S"));
    const QString tifFolder = tmp.filePath(QStringLiteral("Tif"));
    // The capital letter in old.Tif checks that the extension is matched in either case, and
    // keep.pdf lies in a folder that is being cleared.
    for (const QString& f : {QDir(tifFolder).filePath(QStringLiteral("old.Tif")),
                             tmp.filePath(QStringLiteral("keep.pdf"))}) {
        QFile x(f);
        x.open(QIODevice::WriteOnly);
    }
    QDir(tmp.path()).mkdir(QStringLiteral("folder.tif"));
    ASSERT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("Factor_S.tif"))));

    TFSendFax fax(tifFolder, tmp.path(), &mainWindow);
    fax.RepName = QStringLiteral("Factor_S");
    // The timer runs inside exec() below. It has to end with reject(), or exec() would not return.
    QTimer::singleShot(0, &fax, [&fax] {
        EXPECT_EQ(fax.focusWidget(), fax.findChild<QLineEdit*>(QStringLiteral("edFaxNumber")));
        // Sending does nothing in this system; the window stays.
        QTest::keyClick(fax.findChild<QLineEdit*>(QStringLiteral("edFaxNumber")), Qt::Key_Return);
        EXPECT_TRUE(fax.isVisible());
        fax.reject();
    });
    fax.exec();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("Factor_S.tif"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(tifFolder).filePath(QStringLiteral("old.Tif"))));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("keep.pdf"))));
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("folder.tif"))).isDir());
}

// The preview opens without blocking the caller, so the test can go on using it after ShowMyReport
// returns.
TEST_P(ReportWindows, PreviewIsModalOverTheModalWindowThatAskedWithATitleFindAndPages)
{
    mainWindow.show();
    // A modal list asks for the preview: the preview is above it and blocks it.
    QDialog list(&mainWindow);
    // The list is shown with show() and an explicit modality; exec() would hold the test here.
    list.setWindowModality(Qt::ApplicationModal);
    list.show();
    // The page is 200 high and takes a title of 30 and rows of 40. Even without margins that is 4
    // rows on the first page and 5 on the next, so the 12 rows need at least three pages.
    report::Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Rows"/>
<Page name="Page1" width="300" height="200">
  <Band type="ReportTitle" name="RT" height="30"><Memo name="Title" width="200" text="ليست وجوه دريافتي"/></Band>
  <Band type="MasterData" name="MD" height="40" dataSet="Rows"><Memo name="M" width="200" text="row [Rows.&quot;N&quot;]"/></Band>
</Page>)"));
    QList<QVariantList> data;
    for (int i = 1; i <= 12; ++i)
        data << QVariantList{i};
    // The data set has no query; its single column and the 12 rows are handed over directly.
    r.setDataRows(QStringLiteral("Rows"), {{QStringLiteral("N")}, data});
    support.frxReport1 = std::move(r);
    support.settings.P_PrinterOutPut = 1;
    support.ShowMyReport(false, false);
    auto* pv = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->parentWidget(), &list);
    EXPECT_TRUE(pv->isVisible());
    // No caption was given, so the window takes its title from the text of the report's title.
    EXPECT_EQ(pv->windowTitle(), u"ليست وجوه دريافتي");
    const int pages = pv->pageView()->pageCount();
    EXPECT_GT(pages, 2);
    // Finding a text also moves to its page. Row 12 is on the last one, and pages count from 0,
    // hence pages - 1.
    EXPECT_TRUE(pv->findNext(QStringLiteral("row 12")));
    EXPECT_EQ(pv->pageView()->page(), pages - 1);
    pv->goToPage(0);
    EXPECT_EQ(pv->pageView()->page(), 0);
    EXPECT_FALSE(pv->findNext(QStringLiteral("row 99")));
    EXPECT_TRUE(
        pv->exportTo(report::ExportFormat::Pdf, tmp.filePath(QStringLiteral("preview.pdf"))));
    EXPECT_TRUE(
        tavrik::test::pdfText(tmp.filePath(QStringLiteral("preview.pdf"))).contains(u"row 7"));
    pv->pageView()->setZoom(2.0);
    // The page is 300 wide, so doubling the zoom makes it 600, and the view needs some space
    // around it.
    EXPECT_GT(pv->pageView()->sizeHint().width(), 600);

    // Esc closes it, and the list is the modal window again.
    const QPointer<report::ReportPreview> gone(pv);
    QTest::keyClick(pv, Qt::Key_Escape);
    // The closed preview is deleted through a deferred delete event. No event loop is running
    // here, so the event is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), &list);

    // A caller's caption wins over the template's title.
    support.PreviewTitle = QStringLiteral("گزارش كاركرد روزانه");
    support.ShowMyReport(false, false);
    auto* titled = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->windowTitle(), u"گزارش كاركرد روزانه");
    // The caption holds for one output, like PrinterName, and is cleared once it has been used.
    EXPECT_TRUE(support.PreviewTitle.isEmpty());
    titled->close();
}

// The designer works on the report it is given, so edits are checked both in r and in the laid-out
// preview. Property changes go to the selected item, and the result tells whether the value was
// accepted.
TEST_P(ReportWindows, DesignerEditsTextsFieldsFontsPositionsAndVisibility)
{
    report::Report r = reportFromXml(QStringLiteral(R"(
<Variable name="Cash" value="05"/>
<Page name="Page1">
  <Band type="ReportTitle" name="Title" height="40">
    <Memo name="Heading" width="300" text="station [Cash]"/>
    <Memo name="Locked" top="20" width="300" text="locked" restrictions="DontModify,DontDelete"/>
  </Band>
</Page>)"));
    report::ReportDesigner d(r, &year());
    d.refreshPreview();
    // The variable Cash holds 05, so the preview shows the evaluated text and not the expression.
    EXPECT_TRUE(d.previewReport().texts().contains(QStringLiteral("station 05")));

    ASSERT_TRUE(d.selectItem(QStringLiteral("Heading")));
    EXPECT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("صندوق [Cash]")));
    EXPECT_TRUE(d.setItemProperty(QStringLiteral("fontBold"), QStringLiteral("true")));
    EXPECT_TRUE(d.setItemProperty(QStringLiteral("left"), QStringLiteral("120")));
    // A text that is no number is refused with a note in the status line.
    EXPECT_FALSE(d.setItemProperty(QStringLiteral("width"), QStringLiteral("wide")));
    EXPECT_FALSE(d.statusText().isEmpty());
    EXPECT_FALSE(d.setItemProperty(QStringLiteral("name"), QStringLiteral("Locked")))
        << "names stay unique";
    d.refreshPreview();
    const report::PreparedItem* heading = d.previewReport().find(QStringLiteral("Heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text()->text, u"صندوق 05");
    EXPECT_TRUE(heading->text()->style->font.bold);
    // The prepared position is measured from the page edge, so the left margin is added to the 120
    // of the design.
    EXPECT_DOUBLE_EQ(heading->rect.left(), r.pages[0]->marginLeft + 120);

    // A field of a data set, a new band and object, visibility.
    d.addDataSet();
    // The new data set becomes the selected item, so the following properties apply to it without
    // a call to selectItem. The same holds for the band and the memo added below.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("name"), QStringLiteral("Q")));
    ASSERT_TRUE(
        d.setItemProperty(QStringLiteral("sql"),
                          QStringLiteral("SELECT Co_Name FROM qv_mdb.Company WHERE Co_Id = :Co")));
    // The parameter is written as name=value and supplies the :Co of the query.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("params"), QStringLiteral("Co=1")));
    // A band needs a page to go to, so the page is selected before one is added.
    ASSERT_TRUE(d.selectItem(QStringLiteral("Page1")));
    report::Band* band = d.addBand(report::BandType::MasterData);
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("dataSet"), QStringLiteral("Q")));
    report::ReportObject* memo = d.addObject(report::ObjectKind::Memo);
    ASSERT_NE(memo, nullptr);
    // The memo has to land in the band that was selected when it was added.
    EXPECT_EQ(r.bandOf(memo), band);
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("[Q.\"Co_Name\"]")));
    d.refreshPreview();
    EXPECT_TRUE(d.previewReport().find(memo->name)) << d.statusText().toStdString();
    ASSERT_TRUE(d.selectItem(QStringLiteral("Heading")));
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("visible"), QStringLiteral("false")));
    d.refreshPreview();
    // A hidden object stays in the design but is missing from the prepared output.
    EXPECT_EQ(d.previewReport().find(QStringLiteral("Heading")), nullptr);

    // Restrictions hold; a broken reference shows in the status line, not a box.
    ASSERT_TRUE(d.selectItem(QStringLiteral("Locked")));
    // The item is restricted against both changes and deletion, and each call must answer false.
    EXPECT_FALSE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("x")));
    EXPECT_FALSE(d.deleteSelected());
    ASSERT_TRUE(d.selectItem(memo->name));
    // The text is accepted as it stands; the unknown data set is noticed when the preview is laid
    // out.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("[Gone.\"X\"]")));
    d.refreshPreview();
    EXPECT_TRUE(d.statusText().contains(u"Gone"));
    const QString memoName = memo->name; // the object goes with its deletion
    EXPECT_TRUE(d.deleteSelected());
    EXPECT_EQ(r.findObject(memoName), nullptr);
    EXPECT_TRUE(d.isModified());
}

// The designer itself knows nothing about files or tables. Saving goes through the handler to the
// support, which writes the template and its row.
TEST_P(ReportWindows, DesignerSavesThroughTheSupportsHandler)
{
    writeTemplate(QStringLiteral("Factor_S"));
    const qint64 base = storeRow(QStringLiteral("Factor_S"));
    Q_UNUSED(base);
    ASSERT_TRUE(support.LoadReport(support.CreateSelectReport(QStringLiteral("Factor_S"))));
    support.DesignerState = TReportSupport::DS_Edit;
    support.RepGroupId = 1;
    // The designer edits the support's own report, so the handler gets the very object that
    // LoadReport filled.
    report::ReportDesigner d(support.frxReport1, &year(), &mainWindow);
    d.setSaveHandler(
        [this](report::Report& rep, bool as) { support.frxDesigner1SaveReport(rep, as); });
    ASSERT_TRUE(d.selectItem(QStringLiteral("M")));
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("saved by the designer")));
    EXPECT_TRUE(d.save());
    // The modified mark is gone after a successful save.
    EXPECT_FALSE(d.isModified());
    QFile f(support.templatePath(QStringLiteral("Factor_S.fr3")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("saved by the designer"));
    EXPECT_TRUE(db::Query::scalar(
                    master(), QStringLiteral(
                                  "SELECT RepFileData FROM RepItem WHERE RepFileName = 'Factor_S'"))
                    .toBytes()
                    .contains("saved by the designer"));

    // A design that does not validate is not saved.
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("[Nobody]")));
    // The unknown name was accepted as text, so the check comes with the save. It reports in a
    // message box, which needs its answer ready.
    answers.answerMessage(mrOk);
    EXPECT_FALSE(d.save());
    EXPECT_TRUE(answers.texts().last().contains(u"Nobody"));
}

// The base has no row to point to, so the first save-as has to store it as well. The second one
// must reuse that row instead of adding another.
TEST_P(ReportWindows, SaveAsOfAFileOnlyBaseMakesAVariantTheChooserOffers)
{
    // The base is a file in the report folder with no RepItem row.
    const QString baseFile = writeTemplate(QStringLiteral("Factor_S"));
    ASSERT_TRUE(support.LoadReport(support.CreateSelectReport(QStringLiteral("Factor_S"))));
    support.DesignerState = TReportSupport::DS_Edit;
    support.RepGroupId = 1;
    support.setFrontEnd(&front); // the save dialog answers as told
    // The dialog gives this same name for both saves. The second variant still becomes
    // Factor_S0002, so the number does not come from the name typed here.
    front.saveFile = QStringLiteral("Factor_S0001.fr3");
    report::ReportDesigner d(support.frxReport1, &year(), &mainWindow);
    d.setSaveHandler(
        [this](report::Report& rep, bool as) { support.frxDesigner1SaveReport(rep, as); });
    ASSERT_TRUE(d.selectItem(QStringLiteral("M")));
    ASSERT_TRUE(d.setItemProperty(QStringLiteral("text"), QStringLiteral("variant text")));
    // Each save-as asks for a description, so one answer is queued before each of the two calls.
    answers.goBack(); // no description
    ASSERT_TRUE(d.saveAs());
    answers.goBack();
    ASSERT_TRUE(d.saveAs()); // a second variant finds the stored base
    QFile f(baseFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The base file is read after both saves, so this also shows that neither of them wrote the
    // changed text to it.
    const QByteArray baseBytes = f.readAll();

    // Sorting by RepID gives the order of insertion: the base first, then the two variants.
    db::Query q(master(), QStringLiteral("SELECT RepID, RepFileName, BaseOnID, RepFileData FROM "
                                         "RepItem ORDER BY RepID"));
    q.exec();
    ASSERT_TRUE(q.next());
    const qint64 base = q[u"RepID"].toInt64();
    EXPECT_EQ(q[u"RepFileName"].toString(), u"Factor_S");
    EXPECT_TRUE(q[u"BaseOnID"].isNull());
    EXPECT_EQ(q[u"RepFileData"].toBytes(), baseBytes) << "the base is stored as its file was";
    EXPECT_FALSE(baseBytes.contains("variant text"));
    for (const char* name : {"Factor_S0001", "Factor_S0002"}) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q[u"RepFileName"].toString(), QLatin1String(name));
        // The design had already moved on to the first variant when the second was made. Both
        // still point to the original base, so variants do not form a chain.
        EXPECT_EQ(q[u"BaseOnID"].toInt64(), base);
    }
    EXPECT_FALSE(q.next());
    q.close();

    // The recording front end has no window, so the real one is put back before the chooser is
    // tested.
    support.setFrontEnd(qtFront.get());
    QStringList names;
    whenChooserShows([&](TFSelectReport& c) {
        for (int i = 0; i < c.grid()->rowCount(); ++i)
            names << c.grid()->item(i, 2)->text();
        // Row 0 is the base, so row 1 is the first variant.
        c.grid()->setCurrentCell(1, 0);
        c.findChild<QPushButton*>(QStringLiteral("btnSelect"))->click();
    });
    const QString chosen = support.CreateSelectReport(QStringLiteral("Factor_S"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Factor_S"), QStringLiteral("Factor_S0001"),
                                  QStringLiteral("Factor_S0002")}));
    EXPECT_EQ(chosen, u"Factor_S0001.fr3");
    ASSERT_TRUE(support.LoadReport(chosen));
    auto* memo = support.frxReport1.find<report::MemoObject>(QStringLiteral("M"));
    ASSERT_NE(memo, nullptr);
    // Loading the chosen file must bring back the text typed in the designer, which closes the
    // circle from saving to choosing.
    EXPECT_EQ(memo->text, u"variant text");
}

// Runs the cases of this fixture on the engines as well, separately from those of the base
// fixture.
TAVRIK_INSTANTIATE_DB_TEST(ReportWindows);
