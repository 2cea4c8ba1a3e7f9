// The voucher window's spreadsheet import on both engines: its menu opens the import window on
// the voucher page for the loaded voucher, the stored articles come into the window with the
// newest current, and the refused rows are counted in the closing message.
#include "accounting/ui/USanad.h"
#include "accounting/ui/VoucherTexts.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/ui/UMainForm.h"
#include "exchange/ui/UImportExcel.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WhenShown.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tavrik;
namespace VT = tavrik::accounting::ui::VoucherTexts;

namespace {

db::Connection* g_year = nullptr;

class VoucherImportWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The import window on the test's company year (the program's registration takes the
        // company-year module's connection, which the voucher window shares).
        g_year = &year();
        static const bool registered = [] {
            app::RegisterChildWindow(QStringLiteral("TFImportExcel"),
                                     [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                         auto* w = new exchange::ui::TFImportExcel(owner, *g_year);
                                         if (const auto* a = app::ArgsOf<app::ImportArgs>(args))
                                             w->setArgs(*a);
                                         return w;
                                     });
            return true;
        }();
        (void)registered;
        test::InsertSmallChart(year());
        m_saved = app::UserAccess;
        app::UserAccess = {};
        app::UserAccess.FSanad = app::FullAccess;
        app::ActiveYearEditable = true;
    }
    void TearDown() override
    {
        app::UserAccess = m_saved;
        app::ActiveYearEditable = false;
        DbTest::TearDown();
    }
    app::TAccess m_saved;
};

TAVRIK_INSTANTIATE_DB_TEST(VoucherImportWindow);

TEST_P(VoucherImportWindow, TheMenuImportsIntoTheLoadedVoucherAndCountsTheRefusedRows)
{
    db::StoredProc sp(year(), QStringLiteral("New_Heads;1"));
    sp.param(QStringLiteral("Sg_NuSanad")) = 0;
    sp.execProc();
    const int number = sp.returnValue();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("articles.xlsx"));
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* s = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(s, 0, 0, "6101", nullptr);
    worksheet_write_number(s, 0, 2, 700, nullptr);
    worksheet_write_string(s, 0, 3, "خرید", nullptr);
    worksheet_write_string(s, 1, 1, "1102", nullptr);
    worksheet_write_number(s, 1, 2, 700, nullptr);
    worksheet_write_string(s, 1, 3, "پرداخت", nullptr);
    worksheet_write_string(s, 2, 0, "6101", nullptr); // both codes: refused
    worksheet_write_string(s, 2, 1, "1102", nullptr);
    worksheet_write_number(s, 2, 2, 5, nullptr);
    worksheet_write_string(s, 2, 3, "هر دو", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    accounting::ui::TFSanad w(nullptr, year());
    w.show();
    w.setArgs(app::VoucherArgs{number, false});
    test::ScriptedAnswerer answers;
    QString page;
    int key = 0;
    test::WhenShown<exchange::ui::TFImportExcel>([&](exchange::ui::TFImportExcel* d) {
        page = d->activePage();
        key = d->H_A_Num;
        d->EdFile->setText(path);
        d->ConfirmClick();
        // A run that did not end whole leaves the window open: close it, so the test ends.
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
    w.ImportArticles();

    EXPECT_EQ(page, u"Tb_Sanad"_qs);
    EXPECT_EQ(key, w.H_A_Num);
    EXPECT_EQ(db::Query::scalar(year(), u"SELECT COUNT(*) FROM Sanad WHERE Num = :A"_qs,
                                {{u"A"_qs, w.H_A_Num}})
                  .toInt(),
              2);
    EXPECT_EQ(w.lines()->rowCount(), 2);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), VT::ImportEndedWithErrors.arg(1));
}

} // namespace
