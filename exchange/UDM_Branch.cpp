#include "exchange/UDM_Branch.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "platform/db/Query.h"

namespace tavrik::exchange {

TFDM_Branch::TFDM_Branch(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("FDM_Branch"));
    DataModuleCreate();
}

void TFDM_Branch::DataModuleCreate()
{
    app::BrLastState = QStringLiteral("N");
    if (!app::Installation.IsBranch || !app::FDM1 || !app::FDM1->MSConnection1.isOpen())
        return;
    // The centre's last word on this branch; no row or Null counts as normal ("N").
    const db::Field state = db::Query::scalar(
        app::FDM1->MSConnection1,
        QStringLiteral(
            "SELECT COALESCE(BrLastState, 'N') FROM branch.Br_Option ORDER BY RowId LIMIT 1"));
    if (!state.isNull())
        app::BrLastState = state.toString().trimmed();
}

} // namespace tavrik::exchange
