// The demo company's fund and bank, each with its account under its heading, so that cash
// lines of receipts and payments have somewhere to go.
#include "database/Demo.h"
#include "platform/db/StoredProc.h"

using tavrik::database::DemoContext;
using tavrik::db::StoredProc;

REGISTER_DEMO_STEP(8100, "treasury: a fund and a bank with their accounts", [](DemoContext& c) {
    StoredProc fund(c.year, QStringLiteral("New_Sandogh;1"));
    fund.param(QStringLiteral("S_CODE")) = QStringLiteral("2000");
    fund.param(QStringLiteral("S_NAME")) = QStringLiteral("صندوق مرکزی");
    fund.param(QStringLiteral("S_BYMOJODY")) = tavrik::Currency();
    fund.execProc();
    StoredProc bank(c.year, QStringLiteral("New_Bank;1"));
    bank.param(QStringLiteral("B_CODE")) = QStringLiteral("1000");
    bank.param(QStringLiteral("B_NAME")) = QStringLiteral("بانک ملی");
    bank.param(QStringLiteral("B_SHOBE")) = QStringLiteral("مرکزی");
    bank.param(QStringLiteral("B_JARY")) = QStringLiteral("0101234567");
    bank.param(QStringLiteral("B_BYMOJODY")) = tavrik::Currency();
    bank.execProc();
});
