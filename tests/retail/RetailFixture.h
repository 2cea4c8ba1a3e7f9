/*
 * Lets a test run the same steps against a local and a server store. SetUp creates the scratch
 * database, opens it and upgrades it before the stores are built; both stores use year(), so
 * DbTest is set up first and torn down last.
 */
#pragma once

// A company-year database on either engine with a local scratch database beside it, and the
// two working-invoice stores over them.

#include "app/TmpDb.h"
#include "platform/db/Query.h"
#include "rules/WorkingInvoice.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <memory>

namespace tavrik::test {

class RetailDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        app::CreateTmpDb(m_dir.path());
        local.setSettings(app::TmpDbSettings(m_dir.path()));
        local.open();
        app::UpgradeTmpDbVersion(local);
        app::UpgradeTmpDbDuty(local);
        retail::PrepareLocalStore(local);
        localStore = retail::MakeLocalStore(year(), local);
        serverStore = retail::MakeServerStore(year());
    }
    void TearDown() override
    {
        // The stores are destroyed before the connections they were built over are closed.
        localStore.reset();
        serverStore.reset();
        local.close();
        DbTest::TearDown();
    }
    void exec(db::Connection& c, const char* sql) { c.execute(QString::fromUtf8(sql)); }
    // The parsed value is dereferenced unchecked, so the text must be a valid amount.
    static Currency money(const char* s) { return *Currency::parse(QString::fromLatin1(s)); }
    static Quantity qty(const char* s) { return *Quantity::parse(QString::fromLatin1(s)); }

    QTemporaryDir m_dir;
    db::Connection local;
    std::unique_ptr<retail::WorkingInvoiceStore> localStore, serverStore;
};

} // namespace tavrik::test
