// Demo data of tax reporting: the stations reach the tax middleware that scripts/run starts
// beside the program on this computer, and the demo company has a fiscal memory id.
#include "database/Demo.h"
#include "platform/db/Query.h"

namespace {

using tavrik::database::DemoContext;
using tavrik::db::Query;

REGISTER_DEMO_STEP(10400, "tax reporting: the middleware's address and the fiscal memory",
                   [](DemoContext& c) {
                       Query(c.master,
                             QStringLiteral("UPDATE Options SET QuorTaxServiceURL = '127.0.0.1', "
                                            "QuorTaxServicePort = '8085' WHERE "
                                            "COALESCE(QuorTaxServiceURL, '') = ''"))
                           .exec();
                       Query(c.master, QStringLiteral("UPDATE Co_Options SET TaxSys_ActiveMemID = "
                                                      "'DEMO01' WHERE Co_Id = :C AND "
                                                      "COALESCE(TaxSys_ActiveMemID, '') = ''"))
                           .bind(QStringLiteral("C"), c.coId)
                           .exec();
                   });

} // namespace
