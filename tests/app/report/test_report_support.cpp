// The report support of the company-year module on both engines: variant numbering and the
// designer's saves, the report folder refill, the company header, the output by the print
// options, the remembered printer settings, the fax image and the main window's actions.
#include "app/report/CompanyHeader.h"
#include "app/report/ReportTexts.h"
#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/report/ReportEngine.h"
#include "tests/app/report/ReportSupportFixture.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QXmlStreamReader>
#include <tiffio.h>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::db::Query;
using tavrik::test::ReportSupportTest;

namespace {

using ReportSupport = ReportSupportTest;

// An unreadable file gives the same empty array as an empty one, so comparing two results doesn't
// show that the files exist.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each case puts one text under MaxRows and answers an empty string for the other keys, so the
// page and second limits must come back as the defaults of RunLimits.
TEST(ReportLimitsSettings, BoundsComeFromTheSettingsWithGenerousDefaultsAndCaps)
{
    const report::RunLimits def;
    struct Case
    {
        const char* text;
        qint64 rows;
    };
    // Persian and Arabic digits, a grouping comma and surrounding spaces are accepted. Zero, a
    // negative number, a word and a fraction fall back to the default. A number that is too large
    // is not rejected but cut to 100,000,000.
    const Case cases[] = {
        {"", def.maxRows},     {"5000", 5000},
        {"۲۰۰۰", 2000},        {"٣٠٠", 300},
        {" 1,500 ", 1500},     {"0", def.maxRows},
        {"-7", def.maxRows},   {"ten", def.maxRows},
        {"12.5", def.maxRows}, {"99999999999999", 100'000'000},
    };
    for (const Case& c : cases) {
        const report::RunLimits l = ReportLimitsFromSettings([&](const QString& key) {
            return key == u"MaxRows" ? QString::fromUtf8(c.text) : QString();
        });
        EXPECT_EQ(l.maxRows, c.rows) << c.text;
        EXPECT_EQ(l.maxPages, def.maxPages) << c.text;
        EXPECT_EQ(l.maxSeconds, def.maxSeconds) << c.text;
    }
    // The seconds are 900000 in Persian digits, more than the 24 * 60 * 60 = 86,400 of a day, so
    // the result is the cap. The pages lie within their bound and pass unchanged.
    const report::RunLimits set = ReportLimitsFromSettings([](const QString& key) {
        return key == u"MaxPages"     ? QStringLiteral("40")
               : key == u"MaxSeconds" ? QStringLiteral("۹۰۰۰۰۰")
                                      : QString();
    });
    EXPECT_EQ(set.maxPages, 40);
    EXPECT_EQ(set.maxSeconds, 86'400) << "a day at most";
}

// The first call runs before any choice is set and falls back to the name it was given. The bare
// name stays in BaseRepFileName, while the returned name carries the .fr3 extension.
TEST_P(ReportSupport, CreateSelectReportAnswersTheChoiceOrTheBase)
{
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S.fr3");
    EXPECT_EQ(support.BaseRepFileName, u"Factor_S");
    EXPECT_TRUE(support.PrinterName.isEmpty());
    // The chosen name has no extension; CreateSelectReport appends it and copies the printer of
    // the choice to PrinterName for the next output.
    front.choice = {true, QStringLiteral("Factor_S0002"), QStringLiteral("Receipt")};
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S0002.fr3");
    EXPECT_EQ(support.PrinterName, u"Receipt");
    // An empty printer list leaves the printer of the print options.
    support.PrinterName.clear();
    front.choice = {true, QStringLiteral("Factor_S0001"), QString()};
    EXPECT_EQ(support.CreateSelectReport(QStringLiteral("Factor_S")), u"Factor_S0001.fr3");
    EXPECT_TRUE(support.PrinterName.isEmpty());
}

// Three variants are stored by hand, then a save-as from the loaded base must number, write and
// register the fourth, leaving the base file alone.
TEST_P(ReportSupport, SaveAsNumbersTheNextVariantAfterItsBase)
{
    writeTemplate(QStringLiteral("Factor_S"));
    const qint64 base = storeRow(QStringLiteral("Factor_S"));
    // The number is padded to four digits, so i = 1 gives Factor_S0001. Each row points to its
    // base both by name and by RepID.
    for (int i = 1; i <= 3; ++i)
        storeRow(QStringLiteral("Factor_S%1").arg(i, 4, 10, QChar(u'0')),
                 QStringLiteral("Factor_S"), base);
    // This row belongs to another base, so the count for Factor_S has to stay at 3.
    storeRow(QStringLiteral("Other0001"), QStringLiteral("Other"), std::nullopt);
    EXPECT_EQ(VariantCount(master(), 1, QStringLiteral("Factor_S")), 3);

    // CreateSelectReport comes first because it also records the base name; LoadReport then fills
    // frxReport1, which the save handler is given below.
    ASSERT_TRUE(support.LoadReport(support.CreateSelectReport(QStringLiteral("Factor_S"))));
    support.DesignerState = TReportSupport::DS_Edit;
    support.RepGroupId = 1;
    // The bytes are taken before the save, because the check further down compares the base file
    // with this state.
    const QByteArray baseBefore = fileBytes(support.templatePath(QStringLiteral("Factor_S.fr3")));
    // The path picked in the dialog gives just the user's name for the report: the folder and the
    // extension, in whatever letter case, are dropped. The template itself goes to the report
    // folder under its numbered name.
    front.saveFile = QStringLiteral("/elsewhere/Invoice with logo.Fr3");
    // The save asks for a description while it runs, so the answer has to be queued before the
    // call.
    answers.acceptText(QStringLiteral("فاکتور با آرم"));
    support.frxDesigner1SaveReport(support.frxReport1, true);

    // With 0001 to 0003 taken, the dialog must be offered 0004 as the proposed file name.
    EXPECT_EQ(front.saveAsked, QStringList{QStringLiteral("Factor_S0004.fr3")});
    Query q(master(), QStringLiteral("SELECT * FROM RepItem WHERE RepFileName = 'Factor_S0004'"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"BaseOnName"].toString(), u"Factor_S");
    EXPECT_EQ(q[u"BaseOnID"].toInt64(), base);
    EXPECT_EQ(q[u"RepUserName"].toString(), u"Invoice with logo");
    EXPECT_EQ(q[u"RepUserDesc"].toString(), u"فاکتور با آرم");
    EXPECT_EQ(q[u"GroupID"].toInt(), 1);
    EXPECT_EQ(q[u"IsReadOnly"].toInt(), 0);
    const QString newFile = support.templatePath(QStringLiteral("Factor_S0004.fr3"));
    // The row holds the same bytes as the file, and RepFileSize is their length in bytes. A refill
    // of the folder from the table therefore gives back the same template.
    EXPECT_EQ(q[u"RepFileData"].toBytes(), fileBytes(newFile));
    EXPECT_EQ(q[u"RepFileSize"].toInt64(), fileBytes(newFile).size());
    ASSERT_EQ(answers.inputs().size(), 1);
    EXPECT_EQ(answers.inputs()[0].caption, u"ورود شرح ");
    EXPECT_EQ(answers.inputs()[0].prompt, u"در صورت تمايل شرح گزارش را وارد نمائيد");
    // The base stays as it was; the design goes on as the new variant.
    EXPECT_EQ(fileBytes(support.templatePath(QStringLiteral("Factor_S.fr3"))), baseBefore);
    // The report now carries the new path, so a later plain save goes to the variant and not to
    // the base.
    EXPECT_EQ(support.frxReport1.fileName, newFile);

    // A gap left by a removed variant does not make the next one overwrite another.
    Query(master(), QStringLiteral("DELETE FROM RepItem WHERE RepFileName = 'Factor_S0002'"))
        .exec();
    // Rows 0001, 0003 and 0004 are left. Counting them and adding one would give 0004, which is
    // taken, so the next number has to follow the highest one in use: 0005.
    EXPECT_EQ(
        NextVariantName(master(), 1, QStringLiteral("Factor_S"), support.settings.reportFolder),
        u"Factor_S0005");
}

// A plain save updates the file and the row of its own group without a dialog. A save-as that is
// cancelled must leave the table with the same two rows.
TEST_P(ReportSupport, SaveWritesTheOwnFileAndItsRowAndCancelledSaveAsStoresNothing)
{
    writeTemplate(QStringLiteral("Factor_S"));
    storeRow(QStringLiteral("Factor_S"));
    // The same file name under group 7 shows that the update has to match the group as well as the
    // name.
    storeRow(QStringLiteral("Factor_S"), QString(), std::nullopt,
             7); // another group keeps its data
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    support.DesignerState = TReportSupport::DS_Edit;
    support.RepGroupId = 1;
    // This changes the report in memory; the file keeps its old text until the save handler writes
    // it.
    support.frxReport1.setMemoText(QStringLiteral("M"), QStringLiteral("changed text"));
    support.frxDesigner1SaveReport(support.frxReport1, false);
    const QByteArray file = fileBytes(support.templatePath(QStringLiteral("Factor_S.fr3")));
    EXPECT_TRUE(file.contains("changed text"));
    // Sorting by GroupID puts the saved row of group 1 first and the untouched row of group 7
    // second.
    Query q(master(), QStringLiteral("SELECT GroupID, RepFileData, RepFileSize FROM RepItem WHERE "
                                     "RepFileName = 'Factor_S' ORDER BY GroupID"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"RepFileData"].toBytes(), file);
    EXPECT_EQ(q[u"RepFileSize"].toInt64(), file.size());
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q[u"RepFileData"].toBytes().contains("changed text"));
    q.close();

    front.saveFile.clear(); // the dialog is cancelled
    // An empty file name stands for the cancelled dialog. No description is queued, as the save is
    // to end before it asks for one.
    support.frxDesigner1SaveReport(support.frxReport1, true);
    EXPECT_EQ(Query::scalar(master(), QStringLiteral("SELECT COUNT(*) FROM RepItem")).toInt(), 2);
}

// A report without a file name has nothing to overwrite, so even a plain save asks for a name and
// inserts a row with no base.
TEST_P(ReportSupport, ANewDesignIsStoredUnderTheTypedNameOnce)
{
    support.frxReport1 = report::Report::newReport();
    support.DesignerState = TReportSupport::DS_Edit; // without a file name it counts as new
    support.RepGroupId = 1;
    // The folder is ignored here as well: the template lands in the report folder as Weekly.fr3,
    // and its bare name serves both as file name and as user name.
    front.saveFile = QStringLiteral("/any/folder/Weekly.fr3");
    // Backing out of the description does not cancel the save; RepUserDesc is stored as null.
    answers.goBack(); // no description
    support.frxDesigner1SaveReport(support.frxReport1, false);
    Query q(master(), QStringLiteral("SELECT * FROM RepItem"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"RepFileName"].toString(), u"Weekly");
    EXPECT_EQ(q[u"RepUserName"].toString(), u"Weekly");
    EXPECT_TRUE(q[u"BaseOnName"].isNull());
    EXPECT_TRUE(q[u"BaseOnID"].isNull());
    EXPECT_TRUE(q[u"RepUserDesc"].isNull());
    q.close();
    EXPECT_TRUE(QFileInfo::exists(support.templatePath(QStringLiteral("Weekly.fr3"))));
    // Saving again updates the stored template instead of adding a second one.
    support.frxDesigner1SaveReport(support.frxReport1, false);
    // One row after two saves shows that the second one found the row of the first. No second
    // answer is queued for it.
    EXPECT_EQ(Query::scalar(master(), QStringLiteral("SELECT COUNT(*) FROM RepItem")).toInt(), 1);
}

// The return value tells two outcomes apart: the number of templates written, or -1 when the
// folder was not touched.
TEST_P(ReportSupport, AnEmptyReportFolderIsRefilledAndAnyOtherLeftAlone)
{
    storeRow(QStringLiteral("Factor_S"));
    storeRow(QStringLiteral("CloseCashDetail"));
    // Joined to the folder, this name would lead out of it. The row goes to the skip callback and
    // is left out of the count, so three rows give 2.
    storeRow(QStringLiteral("../../etc/evil"));
    QStringList skipped;
    EXPECT_EQ(
        RefillReportFolder(master(), 1, reports.path(), [&](const QString& n) { skipped << n; }),
        2);
    EXPECT_TRUE(QFileInfo::exists(reports.filePath(QStringLiteral("Factor_S.fr3"))));
    EXPECT_TRUE(QFileInfo::exists(reports.filePath(QStringLiteral("CloseCashDetail.fr3"))));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("../../etc/evil")});

    QTemporaryDir one;
    QFile f(one.filePath(QStringLiteral("mine.txt")));
    // Opening for writing is enough to create the file. It is empty and no template, yet it makes
    // the folder count as filled.
    f.open(QIODevice::WriteOnly);
    f.close();
    EXPECT_EQ(RefillReportFolder(master(), 1, one.path()), -1);
    EXPECT_EQ(QDir(one.path()).entryList(QDir::Files), QStringList{QStringLiteral("mine.txt")});
    // A folder that does not exist gives the same -1 as one with content.
    EXPECT_EQ(RefillReportFolder(master(), 1, one.filePath(QStringLiteral("missing"))), -1);
}

// The header is put together from three tables: Company has the texts, PHeader the layout and
// Co_POptions the visibility and labels. The columns left out of the inserts matter too, because
// several checks below are about defaults.
TEST_P(ReportSupport, CompanyHeaderPlacesItsElementsAsTheCompanySays)
{
    // This is an UPDATE, so the row with Co_Id 1 has to exist already; without it the text checks
    // below would fail.
    Query(master(), QStringLiteral("UPDATE Company SET Co_Name = 'فروشگاه نمونه', Co_Tel1 = "
                                   "'021-555', Co_Add1 = 'تهران، خیابان آزادی', "
                                   "Co_www = 'shop.example', Co_TaxCode = 'T-77' WHERE Co_Id = 1"))
        .exec();
    // No band height and no strip flag is given here, which is why the band comes out 120 high and
    // HeaderQuorArm is present.
    Query(master(),
          QStringLiteral(
              "INSERT INTO PHeader (Co_Id, T_Name, L_Name, W_Name, H_Name, FN_Name, FS_Name, "
              "A_Name, B_Name, "
              "T_Tel1, L_Tel1, W_Tel1, H_Tel1, A_Tel1, T_Add, L_Add, W_Add, H_Add, T_Web, L_Web, "
              "W_Web, H_Web, "
              "T_Image, L_Image, W_Image, H_Image) VALUES (1, 5, 10, 300, 24, 'Noto Sans Arabic', "
              "14, 'Center', 1, "
              "35, 500, 200, 18, 'Left', 60, 300, 400, 18, 85, 10, 150, 18, 5, 600, 80, 80)"))
        .exec();
    // The two labels differ on purpose: NULL gives the default "Tel1 :" in front of the number,
    // while an empty string leaves the address without a label. The zero flags hide HeaderWeb and
    // HeaderCode.
    Query(master(), QStringLiteral("INSERT INTO Co_POptions (Co_Id, Co_Tel1V, Co_AddrV, Co_WebV, "
                                   "Co_TaxV, Co_AddrLbl, Co_Tel1Lbl) "
                                   "VALUES (1, 1, 1, 0, 0, '', NULL)"))
        .exec();

    // A new report has an A4 page, so the positions checked first are those for the A4 width.
    report::Report a4 = report::Report::newReport();
    EXPECT_TRUE(AddCompanyHeader(a4, master(), 1));
    const auto* name = a4.find<report::MemoObject>(QStringLiteral("HeaderName"));
    ASSERT_NE(name, nullptr);
    EXPECT_DOUBLE_EQ(name->left, 40) << "L_Name 10 on A4 is raised to 40";
    EXPECT_EQ(name->hAlign, report::HAlign::Center);
    EXPECT_TRUE(name->font.bold);
    // Nothing in the inserted layout asks for an underline; the name gets it all the same.
    EXPECT_TRUE(name->font.underline);
    EXPECT_DOUBLE_EQ(a4.find<report::MemoObject>(QStringLiteral("HeaderTel1"))->left, 500);
    // The stored left of the logo is 600 and it is placed 10 further left. With its width of 80 it
    // ends at 670.
    EXPECT_DOUBLE_EQ(a4.find<report::PictureObject>(QStringLiteral("HeaderLogo"))->left, 590);
    const report::Band* band = a4.pages[0]->bands[0].get();
    EXPECT_EQ(band->type, report::BandType::ReportTitle);
    EXPECT_DOUBLE_EQ(band->height, 120) << "a null band height reads 120";
    EXPECT_EQ(band->restrictions, report::kAllRestrictions);
    // The title band names a child band, so the header continues in a second band below it.
    EXPECT_FALSE(band->child.isEmpty());
    EXPECT_NE(a4.find<report::MemoObject>(QStringLiteral("HeaderQuorArm")), nullptr)
        << "a null strip flag shows it";
    EXPECT_EQ(a4.find<report::MemoObject>(QStringLiteral("HeaderQuorArm"))->rotation, 90);

    report::Report wide = report::Report::newReport();
    // The page is 100 wider than A4, and this surplus is added to the stored positions: 10 becomes
    // 110 and 500 becomes 600. A result of 110 and not 140 shows that the shift starts from the
    // stored value, not from the raised 40.
    wide.pages[0]->width = report::kA4Width + 100;
    AddCompanyHeader(wide, master(), 1);
    EXPECT_DOUBLE_EQ(wide.find<report::MemoObject>(QStringLiteral("HeaderName"))->left, 110);
    EXPECT_DOUBLE_EQ(wide.find<report::MemoObject>(QStringLiteral("HeaderTel1"))->left, 600);

    // Laid out on the application's connection: labels, defaults and hidden elements.
    const report::PreparedReport p = report::ReportEngine::prepare(a4, &year());
    // An item missing from the output and an item without text both read as "<hidden>".
    auto textOf = [&](const char* n) {
        const report::PreparedItem* it = p.find(QString::fromLatin1(n));
        return it && it->text() ? it->text()->text : QStringLiteral("<hidden>");
    };
    EXPECT_EQ(textOf("HeaderName"), u"فروشگاه نمونه");
    EXPECT_EQ(textOf("HeaderTel1"), u"Tel1 :021-555") << "an empty label takes its default";
    EXPECT_EQ(textOf("HeaderAdd"), u"تهران، خیابان آزادی") << "no address label";
    EXPECT_EQ(textOf("HeaderWeb"), u"<hidden>");
    EXPECT_EQ(textOf("HeaderCode"), u"<hidden>");

    // Without a layout row the report is left without a header.
    Query(master(), QStringLiteral("DELETE FROM PHeader")).exec();
    report::Report none = report::Report::newReport();
    // The false result comes with an untouched report: neither a band nor a data set may be left
    // behind.
    EXPECT_FALSE(AddCompanyHeader(none, master(), 1));
    EXPECT_TRUE(none.pages[0]->bands.empty());
    EXPECT_TRUE(none.dataSets.empty());
}

// The same loaded report is sent out four times while P_PrinterOutPut and the dialog option
// change, so the counts of the recording front end build up from step to step.
TEST_P(ReportSupport, PrintOptionsChooseBetweenPrintPreviewAndXml)
{
    writeTemplate(QStringLiteral("Factor_S"));
    {
        // The key lives in its own block, so it is closed before ShowMyReport reads the same
        // values. The numbers are out of range on purpose: 0 copies, mode 7 and sheet -2.
        win::RegistryKey k;
        ASSERT_TRUE(k.openKey(win::kPrintOptionKey, true));
        k.writeString(win::RegistryValue::PrinterName, QStringLiteral("Removed printer"));
        k.writeInteger(win::RegistryValue::PrintNumOfCopy, 0);
        k.writeInteger(win::RegistryValue::PrinterMode, 7);
        k.writeInteger(win::RegistryValue::PrintOnSheet, -2);
    }
    // 0: printed without the dialog; a removed printer falls back to "Default".
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    support.ShowMyReport(false, false);
    ASSERT_EQ(front.prints.size(), 1u);
    EXPECT_EQ(front.prints[0].printerName, u"Default");
    // Stored values are corrected on reading: 0 copies are raised to 1, and mode 7 and sheet -2
    // both fall back to 0.
    EXPECT_EQ(front.prints[0].copies, 1);
    EXPECT_EQ(front.prints[0].mode, 0);
    EXPECT_EQ(front.prints[0].sheet, 0);
    EXPECT_FALSE(front.prints[0].showDialog);
    EXPECT_EQ(front.lastOutput.texts(), QStringList{QStringLiteral("report Factor_S")});

    // The chooser's printer wins for one output, then it is forgotten.
    support.PrinterName = QStringLiteral("Receipt");
    // The dialog is switched on together with the chosen printer, so this output shows both that
    // the printer is passed on and that the option reaches the front end.
    support.settings.P_ShowPrintOption = true;
    support.ShowMyReport(false, false);
    EXPECT_EQ(front.prints.back().printerName, u"Receipt");
    EXPECT_TRUE(front.prints.back().showDialog);
    EXPECT_TRUE(support.PrinterName.isEmpty());

    // 1: preview.
    support.settings.P_PrinterOutPut = 1;
    support.ShowMyReport(false, false);
    EXPECT_EQ(front.previews.size(), 1u);

    // 2: XML export, nothing printed.
    support.settings.P_PrinterOutPut = 2;
    // Two prints are recorded by now, so the XML step compares with this count and not with zero.
    const size_t printsBefore = front.prints.size();
    front.xmlFile = tmp.filePath(QStringLiteral("out.xml"));
    support.ShowMyReport(false, false);
    EXPECT_EQ(front.prints.size(), printsBefore);
    QFile x(front.xmlFile);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.readAll().contains("report Factor_S"));
    EXPECT_TRUE(answers.shown().isEmpty());
}

// The front end's outcome is the source of what gets stored. Its first value is the success flag,
// the fifth tells whether the dialog was used, and copies, mode and sheet follow.
TEST_P(ReportSupport, AfterPrintingThePrinterIsRememberedAndTheDialogsChoicesToo)
{
    writeTemplate(QStringLiteral("Factor_S"));
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    front.outcome = {true, false, QString(), QStringLiteral("Laser1"), false, 1, 0, 0};
    support.ShowMyReport(false, false);
    win::RegistryKey k;
    // Opening without the create flag proves that the print itself made the key.
    ASSERT_TRUE(k.openKey(win::kPrintOptionKey, false));
    EXPECT_EQ(k.readString(win::RegistryValue::PrinterName), u"Laser1");
    // The outcome does report one copy, but without the dialog the user chose nothing, so the
    // value must not be written.
    EXPECT_FALSE(k.valueExists(win::RegistryValue::PrintNumOfCopy))
        << "no dialog: only the printer";
    // The key is closed here and opened again after the next print, so the second group of reads
    // starts from a fresh handle.
    k.closeKey();

    // The dialog flag is now true, so the 3 copies, mode 2 and sheet 9 have to be stored along
    // with the printer.
    front.outcome = {true, false, QString(), QStringLiteral("Receipt"), true, 3, 2, 9};
    support.ShowMyReport(false, false);
    ASSERT_TRUE(k.openKey(win::kPrintOptionKey, false));
    EXPECT_EQ(k.readInteger(win::RegistryValue::PrintNumOfCopy), 3);
    EXPECT_EQ(k.readInteger(win::RegistryValue::PrinterMode), 2);
    EXPECT_EQ(k.readInteger(win::RegistryValue::PrintOnSheet), 9);
    k.closeKey();

    // And they are what the next print asks for.
    support.settings.P_ShowPrintOption = false;
    support.ShowMyReport(false, false);
    EXPECT_EQ(front.prints.back().printerName, u"Receipt");
    // These values come back unchanged because they lie within the accepted ranges, unlike the
    // mode 7 and sheet -2 of the test before.
    EXPECT_EQ(front.prints.back().copies, 3);
    EXPECT_EQ(front.prints.back().mode, 2);
    EXPECT_EQ(front.prints.back().sheet, 9);

    // A failed print says so and remembers nothing.
    front.outcome = {false, false, QStringLiteral("jammed"), QString(), false, 1, 0, 0};
    // The failure opens a message box, whose answer must be waiting before the print starts.
    answers.answerMessage(mrOk);
    support.ShowMyReport(false, false);
    // The box shows the fixed text by itself; the front end's word "jammed" is not part of it.
    EXPECT_EQ(answers.texts(), QStringList{ReportTexts::PrintFailed});
}

// The settings are read in a fixed order: printer, copies, mode. An error ends the reading, so
// earlier values are kept and later ones stay at their defaults.
TEST_P(ReportSupport, AStoredValueThatCannotBeReadIsReportedAndTheOthersKept)
{
    {
        win::RegistryKey k;
        ASSERT_TRUE(k.openKey(win::kPrintOptionKey, true));
        k.writeString(win::RegistryValue::PrinterName, QStringLiteral("Laser1"));
        // A text is stored where a number is expected, so reading it as an integer fails.
        k.writeString(win::RegistryValue::PrintNumOfCopy, QStringLiteral("many"));
        k.writeInteger(win::RegistryValue::PrinterMode, 3);
    }
    answers.answerMessage(mrOk);
    // The argument lists the available printers. Laser1 has to be in it, since a stored printer
    // that is not available is replaced by "Default".
    const TPrintSettings s = ReadPrinterSettings({QStringLiteral("Laser1")});
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].contains(u" error raised, When Reading Registry : "))
        << answers.texts()[0].toStdString();
    EXPECT_EQ(s.PrinterName, u"Laser1") << "read before the failure";
    EXPECT_EQ(s.PrintNumOfCopy, 1);
    // The stored mode is 3, so a 0 here shows that reading stopped at the copies.
    EXPECT_EQ(s.PrinterMode, 0) << "not reached";
}

// Three failures at different stages must each end in a message box: while the report is laid out,
// inside the front end, and with no front end set.
TEST_P(ReportSupport, NoFailureOfShowMyReportReachesTheCaller)
{
    // A query on a table that does not exist, a front end that throws, no front end at all.
    writeTemplate(
        QStringLiteral("Broken"),
        QStringLiteral("<DataSet name=\"Q\"><Sql>SELECT * FROM NoSuchTable</Sql></DataSet>"));
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Broken.fr3")));
    // The title band is freed from any data set, so that the broken query is reached through the
    // band added next.
    support.frxReport1.pages[0]->bands[0]->dataSet = QString();
    // Loading has already succeeded, so a bad query does not show at load time. A master band
    // bound to Q makes the layout open it.
    auto md =
        std::make_unique<report::Band>(report::BandType::MasterData, QStringLiteral("MD"), 20);
    md->dataSet = QStringLiteral("Q");
    support.frxReport1.pages[0]->addBand(std::move(md));
    // The printer is set so that the check after the failure has something to find cleared.
    support.PrinterName = QStringLiteral("Receipt");
    answers.answerMessage(mrOk);
    EXPECT_NO_THROW(support.ShowMyReport(false, false));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("خطا در چاپ\rPrint Error")});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(u"FDM1|Print Error")) << logs[0].toStdString();
    // Engines report the unknown table in different letter case, so both spellings are accepted.
    EXPECT_TRUE(logs[0].contains(u"NoSuchTable") || logs[0].contains(u"nosuchtable"))
        << logs[0].toStdString();
    EXPECT_TRUE(support.PrinterName.isEmpty()) << "cleared on failure too";
    EXPECT_TRUE(front.prints.empty());

    writeTemplate(QStringLiteral("Factor_S"));
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    support.settings.P_PrinterOutPut = 1;
    // The report itself is sound this time; the exception comes from showing it. That case has its
    // own text, different from the one for a failed layout.
    front.throwOnPreview = true;
    answers.answerMessage(mrOk);
    EXPECT_NO_THROW(support.ShowMyReport(false, false));
    EXPECT_EQ(answers.texts().last(), u"خطا در چاپ گزارش");

    support.setFrontEnd(nullptr);
    answers.answerMessage(mrOk);
    // With the front end gone, the call ends in the same general print error as the broken query.
    EXPECT_NO_THROW(support.ShowMyReport(true, false));
    EXPECT_EQ(answers.texts().last(), u"خطا در چاپ\rPrint Error");
}

// The second argument of ShowMyReport sends the report to the fax path in place of the printer.
// The image and the fax window both take the template's name without folder and extension.
TEST_P(ReportSupport, FaxTurnsTheReportIntoATiffNamedAfterItsTemplate)
{
    writeTemplate(QStringLiteral("Factor_S"));
    ASSERT_TRUE(support.LoadReport(QStringLiteral("Factor_S.fr3")));
    support.ShowMyReport(false, true);
    EXPECT_EQ(front.faxes, QStringList{QStringLiteral("Factor_S")});
    const QString tif = tmp.filePath(QStringLiteral("Factor_S.tif"));
    ASSERT_TRUE(QFileInfo::exists(tif));
    // TIFFOpen takes a narrow string, so the path is converted to the encoding of the file system
    // first.
    TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    ASSERT_NE(t, nullptr);
    // The variable starts at 0, so a missing resolution tag would fail the check for 200.
    float res = 0;
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &res);
    TIFFClose(t);
    EXPECT_FLOAT_EQ(res, 200);
    EXPECT_TRUE(front.prints.empty());
    EXPECT_EQ(TReportSupport::FaxReportName(QStringLiteral("/r/Factor_S.fr3")), u"Factor_S");
}

TEST_P(ReportSupport, MissingAndMalformedTemplatesAreReportedByName)
{
    // Each failing load opens one box, so two answers are queued in advance.
    answers.answerMessage(mrOk).answerMessage(mrOk);
    EXPECT_FALSE(support.LoadReport(QStringLiteral("Nowhere.fr3")));
    QFile bad(reports.filePath(QStringLiteral("Cut.fr3")));
    bad.open(QIODevice::WriteOnly);
    // The text stops inside an attribute name, so the XML can't be read to its end.
    bad.write("<TavrikReport version=\"1\"><Page name=\"P\"><Band type=\"ReportTitle\" "
              "name=\"T\"><Memo name=\"M\" te");
    bad.close();
    EXPECT_FALSE(support.LoadReport(QStringLiteral("Cut.fr3")));
    ASSERT_EQ(answers.texts().size(), 2);
    // The folder and the name are joined without a separator, so reportFolder has to end with one.
    EXPECT_EQ(answers.texts()[0], ReportTexts::FileNotFound + support.settings.reportFolder +
                                      QStringLiteral("Nowhere.fr3"));
    EXPECT_TRUE(answers.texts()[1].contains(u"Cut.fr3"));
    // Neither failure may leave half a report behind; frxReport1 has no pages afterwards.
    EXPECT_TRUE(support.frxReport1.pages.empty());
}

// Four loads are refused: one for the depth of its expression, three because their path ends
// outside the report folder.
TEST_P(ReportSupport, TemplatesThatWouldCrashOrLeaveTheFolderAreRefused)
{
    // The report folder is a folder inside; a valid template lies outside it.
    const QString outsidePath = writeTemplate(QStringLiteral("Outside"));
    QDir(reports.path()).mkpath(QStringLiteral("inner"));
    // The folder is changed after Outside.fr3 was written, so that file now lies one level above
    // it. The closing slash is needed because names are appended directly.
    support.settings.reportFolder = reports.path() + QStringLiteral("/inner/");
    // A small file of 10,000 nested parentheses: a message naming it, no crash.
    QFile deep(reports.path() + QStringLiteral("/inner/Deep.fr3"));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    deep.write("<TavrikReport version=\"1\" name=\"Deep\"><Page name=\"P\"><Band "
               "type=\"ReportTitle\" name=\"T\"><Memo name=\"M\" text=\"[");
    // The XML is well formed and the parentheses are balanced, so what is left to refuse is the
    // nesting depth of the expression.
    deep.write(QByteArray(10000, '(') + "1" + QByteArray(10000, ')'));
    deep.write("]\"/></Band></Page></TavrikReport>");
    deep.close();
    // The names cover a step upwards, an absolute path, and a path that enters a subfolder before
    // climbing out: sub/../../Outside.fr3 comes down to ../Outside.fr3.
    const QString names[] = {QStringLiteral("../Outside.fr3"), outsidePath,
                             QStringLiteral("sub/../../Outside.fr3")};
    for (int i = 0; i < 4; ++i)
        answers.answerMessage(mrOk);
    EXPECT_FALSE(support.LoadReport(QStringLiteral("Deep.fr3")));
    for (const QString& n : names)
        EXPECT_FALSE(support.LoadReport(n)) << n.toStdString();
    ASSERT_EQ(answers.texts().size(), 4);
    EXPECT_TRUE(answers.texts()[0].contains(u"Deep.fr3")) << answers.texts()[0].toStdString();
    // The file does exist, but a path out of the folder is answered with the same text as a
    // missing file.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(answers.texts()[i].startsWith(ReportTexts::FileNotFound));
    EXPECT_TRUE(support.frxReport1.pages.empty());
}

// An empty name must stop with a message before the designer opens. The cash drawer is opened by
// printing a small template straight to the given printer.
TEST_P(ReportSupport, DesignAndCashDrawerActions)
{
    answers.answerMessage(mrOk);
    support.DesignReport(QString());
    EXPECT_EQ(answers.texts(), QStringList{ReportTexts::DesignNoFile});
    EXPECT_EQ(front.designs, 0);

    writeTemplate(QStringLiteral("Factor_S"));
    // DesignReport goes through the selection first, with the bare name, and sets the state and
    // the group that the save handler relies on. The save tests above set both by hand.
    support.DesignReport(QStringLiteral("Factor_S.fr3"));
    EXPECT_EQ(front.selects, QStringList{QStringLiteral("Factor_S")});
    EXPECT_EQ(front.designs, 1);
    EXPECT_EQ(support.DesignerState, TReportSupport::DS_Edit);
    EXPECT_EQ(support.RepGroupId, 1);
    // The front end has to receive the save callback, or the designer would have no way to store
    // its work.
    ASSERT_TRUE(front.designSave);

    // CashDrawer.fr3 is not in the folder yet, so the first call ends in a message and prints
    // nothing.
    answers.answerMessage(mrOk);
    support.OpenCash(QStringLiteral("Receipt"), 2);
    EXPECT_EQ(answers.texts().last(), ReportTexts::FileNotFound + support.settings.reportFolder +
                                          QStringLiteral("CashDrawer.fr3"));
    QFile drawer(reports.filePath(QStringLiteral("CashDrawer.fr3")));
    drawer.open(QIODevice::WriteOnly);
    drawer.write(ShippedTemplate(QStringLiteral("CashDrawer")));
    drawer.close();
    support.OpenCash(QStringLiteral("Receipt"), 2);
    // Two calls but one print: the call without a template sent nothing. Printer and copies come
    // from the arguments, and no dialog is shown.
    ASSERT_EQ(front.prints.size(), 1u);
    EXPECT_EQ(front.prints[0].printerName, u"Receipt");
    EXPECT_EQ(front.prints[0].copies, 2);
    EXPECT_FALSE(front.prints[0].showDialog);
}

// The shipped templates go into the table, from there into the empty folder, and one of them is
// printed with a small shift whose totals can be checked by hand.
TEST_P(ReportSupport, ShippedTemplatesLoadStoreAndPrintTheShiftClose)
{
    const QStringList shipped = ShippedTemplateNames();
    for (const char* name : {"CashDrawer", "CloseCashDetail", "LabelPrint"})
        EXPECT_TRUE(shipped.contains(QString::fromLatin1(name))) << name;
    // The result counts the newly stored templates, so a second run finds them present and answers
    // 0.
    EXPECT_EQ(StoreShippedTemplates(master(), 1), shipped.size());
    EXPECT_EQ(StoreShippedTemplates(master(), 1), 0);
    // Nothing has been written to the report folder in this test, so the refill runs and writes
    // one file for each stored template.
    ASSERT_EQ(RefillReportFolder(master(), 1, reports.path()), shipped.size());

    // The tables the closing report reads: the shift tables of the start-up, with the
    // columns the shift close adds and the chart of accounts when they are not there yet.
    db::Connection& y = year();
    database::addColumnsIfMissing(y, QStringLiteral("Pos_ShiftD"),
                                  {{"CloseTime", "@DATETIME"}, {"Tot_FO", "@MONEY"}});
    database::addColumnsIfMissing(
        y, QStringLiteral("Pos_ShiftVajh"),
        {{"Cs_AccCode", "VARCHAR(20)"}, {"SayByChrAmount", "@MONEY"}, {"SysFinalValue", "@MONEY"}});
    if (!db::tableExists(y, QStringLiteral("Accounting_Code")))
        y.execute(QStringLiteral(
            "CREATE TABLE Accounting_Code (Acc_Code VARCHAR(20) NOT NULL, Acc_Name VARCHAR(60))"));
    // This day is 17 Mordad 1402 in the Persian calendar, which is the date the printed texts
    // below must show.
    const QDateTime day(QDate(2023, 8, 8), QTime(0, 0));
    // Each insert returns its generated key, which the next one needs: schedule head, schedule
    // detail, then shift head. The order of these steps can't be changed.
    Query h(y, QStringLiteral("INSERT INTO H_Pos_Schedule (PS_Name, PS_AzDate, PS_TaDate) VALUES "
                              "('t', :D, :D) RETURNING Row_Id"));
    h.bind(QStringLiteral("D"), day);
    ASSERT_TRUE(h.first());
    Query d(y, QStringLiteral("INSERT INTO D_Pos_Schedule (P_RowId, PS_AzTime, PS_TaTime) VALUES "
                              "(:H, '08:00:00', '23:00:00') RETURNING Row_Id"));
    d.bind(QStringLiteral("H"), static_cast<long long>(h.at(0).toInt64()));
    ASSERT_TRUE(d.first());
    Query sh(
        y, QStringLiteral(
               "INSERT INTO Pos_ShiftH (PS_DRowID, ShiftDate) VALUES (:D, :Day) RETURNING PSh_ID"));
    sh.bind(QStringLiteral("D"), static_cast<long long>(d.at(0).toInt64()))
        .bind(QStringLiteral("Day"), day);
    ASSERT_TRUE(sh.first());
    const int shift = sh.at(0).toInt();
    h.close();
    d.close();
    sh.close();
    Query(y, QStringLiteral("INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code, CloseTime, "
                            "Tot_FO) VALUES (:S, '02', '17', :T, 2500000)"))
        .bind(QStringLiteral("S"), shift)
        .bind(QStringLiteral("T"), QDateTime(QDate(2023, 8, 8), QTime(22, 15)))
        .exec();
    y.execute(QStringLiteral("INSERT INTO Cash (Ch_Code, Ch_Name) VALUES ('02', 'صندوق دو')"));
    y.execute(
        QStringLiteral("INSERT INTO Cashier (Chr_Code, Chr_Name) VALUES ('17', 'مریم احمدی')"));
    y.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name) VALUES ('10101', "
                             "'صندوق فروشگاه'), ('10102', 'کارتخوان')"));
    // The declared amounts of this shift are 1,500,000 + 1,000,000 = 2,500,000, and the system
    // amounts 1,500,000 + 990,000 = 2,490,000. The third row belongs to another shift; if the
    // report failed to filter by shift, its 5 would show in both totals.
    Query v(y, QStringLiteral("INSERT INTO Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code, Cs_AccCode, "
                              "SayByChrAmount, SysFinalValue) "
                              "VALUES (:S, '02', '17', '10101', 1500000, 1500000), (:S, '02', "
                              "'17', '10102', 1000000, 990000), "
                              "(:Other, '02', '17', '10101', 5, 5)"));
    v.bind(QStringLiteral("S"), shift).bind(QStringLiteral("Other"), shift + 1000).exec();

    ASSERT_TRUE(support.LoadReport(support.CreateSelectReport(QStringLiteral("CloseCashDetail"))));
    // The variables tell the report which cash desk, cashier and shift to read. They are set on
    // the loaded report and before the output, since the queries run during the layout.
    support.frxReport1.setVariable(QStringLiteral("Cash"), QStringLiteral("02"));
    support.frxReport1.setVariable(QStringLiteral("Cashier"), QStringLiteral("17"));
    support.frxReport1.setVariable(QStringLiteral("ShiftID"), shift);
    support.ShowMyReport(false, false);
    ASSERT_EQ(front.prints.size(), 1u);
    const QStringList t = front.lastOutput.texts();
    // The stored Gregorian date has to come out in the Persian calendar.
    EXPECT_TRUE(t.contains(QStringLiteral("شیفت: %1    تاریخ: 1402/05/17").arg(shift)))
        << t.join(u'\n').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("زمان اختتام: 1402/05/17 22:15")))
        << t.join(u'|').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("صندوق: 02 - صندوق دو")));
    EXPECT_TRUE(t.contains(QStringLiteral("صندوقدار: 17 - مریم احمدی")));
    EXPECT_TRUE(t.contains(QStringLiteral("فروش شیفت: 2,500,000 ریال")));
    EXPECT_TRUE(t.contains(QStringLiteral("جمع اعلامی صندوقدار: 2,500,000 ریال")));
    EXPECT_TRUE(t.contains(QStringLiteral("جمع سیستم: 2,490,000 ریال")));
    // The report also prints the 2,500,000 in Persian words.
    EXPECT_TRUE(t.contains(QStringLiteral("دو ميليون و پانصد هزار ریال")));
    EXPECT_TRUE(t.contains(QStringLiteral("990,000")));
}

// The TEST_P cases run through this instantiation, once for each engine it supplies.
// ReportLimitsSettings is a plain TEST and does not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(ReportSupport);
