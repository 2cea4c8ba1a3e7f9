#pragma once

// Adapter: the accounting-heading checks the main window runs before a sale, a sales return
// and a money receipt, until the shared checks of the data modules provide them. Each
// answers true when every heading of AutoCode it needs is set, else shows its message.

#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::app {

bool CheckTradeAccounts(db::Connection& c);
bool CheckReceiptAccounts(db::Connection& c);

namespace CheckTexts {
inline const QString TradeAccounts =
    QStringLiteral("براي استفاده از فاکتورها ابتدا بايد صرفصلهاي مربوط به فاکتورها را ايجاد و به "
                   "سيستم معرفي نماييد\r\r"
                   "براي ايجاد سرفصلها از قسمت تعريف و اصلاح کدهاي حسابداري استفاده نماييد\r"
                   "در قسمت تنظيمات ، سرفصلهاي ايجاد شده را به سيستم معرفي نماييد");
inline const QString ReceiptAccounts =
    QStringLiteral("براي دريافت يا پرداخت وجه ابتدا بايد صرفصلهاي مربوط به وجوه را ايجاد و به "
                   "سيستم معرفي نماييد\r\r"
                   "براي ايجاد سرفصلها از قسمت تعريف و اصلاح کدهاي حسابداري استفاده نماييد\r"
                   "در قسمت تنظيمات ، سرفصلهاي ايجاد شده را به سيستم معرفي نماييد");
} // namespace CheckTexts

} // namespace tavrik::app
