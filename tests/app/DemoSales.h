/*
 * Opens the company-year database behind a file, builds a local temporary database in a scratch
 * folder, makes two sales of the same goods to one customer and returns the first. Both sales go
 * through one lambda, which fills a temporary invoice in the store and issues it over the shared
 * connections. The local database has to be created, upgraded and prepared before the first sale,
 * since each issue takes a pointer to it. The return needs the first sale's number: that invoice
 * is copied to a temporary one, whose id goes to the stored procedure.
 */
#pragma once

// Counter sales of the demo customer made on the demo database before the program starts,
// through the counter's own issue and return procedures.

#include "app/TmpDb.h"
#include "common/SolarCalendar.h"
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/IssueInvoice.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "rules/WorkingInvoice.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tavrik::test::x {

// Two credit sales of the demo customer and the return of the first, through the counter's
// issue and return procedures; the two sales' numbers.
inline std::pair<int, int> SellTwiceAndReturnOnce(const QString& yearFile, const QString& scratch)
{
    using namespace tavrik;
    db::ConnectionSettings base;
    base.engine = db::Engine::SQLite;
    // The path is split into a folder and a name without its last suffix: "/d/a.b.db" gives the
    // folder "/d" and the name "a.b".
    base.dataFolder = QFileInfo(yearFile).absolutePath();
    db::Connection year;
    year.setSettings(database::Installer(base).settingsFor(QFileInfo(yearFile).completeBaseName(),
                                                           database::Area::CompanyYear));
    year.open();
    // The customer's note, which the statement shows in its balloon.
    db::Query(year, QStringLiteral("UPDATE Guys SET Note = :N WHERE Guy_Code = '2'"))
        .bind(QStringLiteral("N"), QStringLiteral("پيش از فروش نسيه با مدير هماهنگ شود"))
        .exec();
    QDir().mkpath(scratch);
    app::CreateTmpDb(scratch);
    db::Connection local;
    local.setSettings(app::TmpDbSettings(scratch));
    local.open();
    app::UpgradeTmpDbVersion(local);
    app::UpgradeTmpDbDuty(local);
    retail::PrepareLocalStore(local);
    auto store = retail::MakeServerStore(year);
    const QString cash =
        db::Query::scalar(year, QStringLiteral("SELECT Ch_Code FROM Cash ORDER BY Ch_Code"))
            .toString();
    // The same sort as for the cash code above, so that the warehouse comes from the same Cash
    // row.
    const QString warehouse =
        db::Query::scalar(year, QStringLiteral("SELECT Defult_A_Code FROM Cash ORDER BY Ch_Code"))
            .toString();
    const qint64 shift =
        db::Query::scalar(year, QStringLiteral("SELECT MAX(PSh_ID) FROM Pos_ShiftH")).toInt64();
    const QString box = db::Query::scalar(year, QStringLiteral("SELECT MAX(D_Sandogh) FROM "
                                                               "Options_Store"))
                            .toString();
    // MIN makes the choice repeatable, and stock above 5 covers the two sales of one unit each.
    // When no row fits, MIN gives NULL and the code becomes an empty text.
    const QString goods =
        db::Query::scalar(year, QStringLiteral("SELECT MIN(K.K_Code) FROM KalaId K JOIN "
                                               "Inventory I ON I.K_Code = K.K_Code WHERE "
                                               "K.Active = 1 AND K.Point_Flag = 0 AND "
                                               "K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND "
                                               "K.Model_Flag = 0 AND I.Mojodi > 5"))
            .toString();
    const auto sale = [&](const char* price) {
        const qint64 id = store->create(cash, QStringLiteral("01"));
        retail::LineValues v;
        v.A_Code = warehouse;
        v.K_Code = goods;
        v.K_Name1 = goods;
        v.K_Qty1 = *Quantity::parse(QStringLiteral("1"));
        v.Price = *Currency::parse(QString::fromLatin1(price));
        store->insertLine(id, v);
        retail::InvoiceIssue is(*store, &local);
        is.station.cashCode = cash;
        is.station.cashierCode = QStringLiteral("01");
        is.station.shiftId = shift;
        is.station.defaultGuy = QStringLiteral("1");
        is.station.D_Sandogh = box;
        is.station.serverShDate = DateTimeToSolarText(QDate::currentDate());
        is.customer.guyCode = QStringLiteral("2");
        is.TmpFaktorID = id;
        // The amount is read back from the store's header, so this has to come after insertLine;
        // the dereference needs that header to exist.
        is.payable = store->header(id)->Tot_Price;
        is.NewTempPaymentHeader();
        tavrik::test::ScriptedAnswerer answers;
        // EXPECT and not ASSERT, which cannot stand in a function that returns a value. A failed
        // issue marks the test as failed, and the run still goes on to the next step.
        EXPECT_TRUE(is.IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        return is.R_Nu;
    };
    const int first = sale("450000");
    const int second = sale("120000");
    tavrik::test::ScriptedAnswerer answers;
    const retail::CopyResult copy = retail::CopyIssuedInvoice(
        year, first, cash, QStringLiteral("01"), QStringLiteral("FPosBfo"));
    EXPECT_EQ(copy.answer, database::CopyAnswer::Copied);
    db::StoredProc sp(year, QStringLiteral("Sodore_Bfo_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("2");
    sp.param(QStringLiteral("TmpId")) = qlonglong(copy.tmpId);
    sp.param(QStringLiteral("NuBFO")) = 1;
    sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030001");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("01");
    sp.param(QStringLiteral("Cash_Code")) = cash;
    sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
    sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
    sp.execProc();
    // Zero and above pass; a negative value fails the test, but the two sale numbers are still
    // returned.
    EXPECT_GE(sp.returnValue(), 0);
    return {first, second};
}

} // namespace tavrik::test::x
