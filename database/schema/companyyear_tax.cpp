// The company-year database: the tax-reporting middleware's record of each invoice it reported
// to the taxpayers' system. The program reads these rows (and deletes a failed one so that the
// invoice can be reported again); only the middleware writes them.
#include "database/Schema.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::ddl;

REGISTER_SCHEMA_CODE(10400, CompanyYear, "the tax middleware's reports",
                     [](tavrik::db::Connection& c) {
                         addColumnsIfMissing(c, QStringLiteral("LinkNumberTax"),
                                             {{"InVoiceKind", "VARCHAR(1)"},
                                              {"InVoice_RefUID", "VARCHAR(64)"},
                                              {"InvoiceUid", "VARCHAR(64)"},
                                              {"SendDate", "@DATETIME"},
                                              {"SR_RefNum", "VARCHAR(64)"},
                                              {"SR_Uid", "VARCHAR(64)"},
                                              {"SR_ErCode", "VARCHAR(20)"},
                                              {"SR_ErDetail", "@TEXT"},
                                              {"IQ_Status", "VARCHAR(20)"},
                                              {"IQ_Date", "@DATETIME"},
                                              {"IQ_ErrorList", "@TEXT"},
                                              {"IQ_WarList", "@TEXT"},
                                              {"IQ_Conf_RefId", "VARCHAR(64)"}});
                         // The inquiry finds a report by its reference number, the invoice editor
                         // by its unique id.
                         c.execute(ddl(
                             QStringLiteral("CREATE INDEX IX_LinkNumberTax_Ref ON LinkNumberTax "
                                            "(SR_RefNum);\n"
                                            "CREATE INDEX IX_LinkNumberTax_Uid ON LinkNumberTax "
                                            "(InvoiceUid);\n"
                                            "CREATE INDEX IX_LinkNumberTax_Link ON LinkNumberTax "
                                            "(IdLinkNumber);"),
                             c.engine()));
                     });
