// The company-year database: SMS messaging. The templates of the automatic messages beside
// their switches in Options_SMS_AutoSend; the queue of messages handed over for later delivery
// (`BulkSms`, written by new_BulkSms); the record of messages a gateway accepted (`SendSms`,
// written by New_SendSms, the gateway's message id kept as its decimal text); the columns the
// templates read that the counter's tables lacked (an invoice's note, the loyalty points an
// invoice earned).
#include "database/Schema.h"
#include "platform/db/Connection.h"

using tavrik::database::addColumnsIfMissing;
using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(
    6200, CompanyYear, "SMS templates, queue and sent messages", [](tavrik::db::Connection& c) {
        addColumnsIfMissing(c, QStringLiteral("Options_SMS_AutoSend"),
                            {{"F_Retail_SmsText", "VARCHAR(1000)"},
                             {"F_Store_SmsText", "VARCHAR(1000)"},
                             {"GCard_ChareSmsText", "VARCHAR(1000)"},
                             {"GCard_FractionSmsText", "VARCHAR(1000)"},
                             {"F_RetailPoint_SmsText", "VARCHAR(1000)"},
                             {"F_StorePoint_SmsText", "VARCHAR(1000)"},
                             {"F_Fo_SmsText", "VARCHAR(1000)"},
                             {"F_Bkh_SmsText", "VARCHAR(1000)"},
                             {"D_Vajh_SmsTexy", "VARCHAR(1000)"},
                             {"P_Vajh_SmsText", "VARCHAR(1000)"},
                             {"Rpt_BillGuys_SmsText", "VARCHAR(1000)"},
                             {"Rpt_BedehList_SmsText", "VARCHAR(1000)"}});
        addColumnsIfMissing(c, QStringLiteral("H_Retail"), {{"R_Note", "VARCHAR(250)"}});
        createTableIfMissing(c, "LuEarnPoint", R"SQL(
CREATE TABLE LuEarnPoint (
    EPointID @ID,
    EPointIDRetail INTEGER NOT NULL,
    EPointScore @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_LuEarnPoint_Retail ON LuEarnPoint (EPointIDRetail);
)SQL");
        createTableIfMissing(c, "BulkSms", R"SQL(
CREATE TABLE BulkSms (
    BS_ID @ID,
    To_Name VARCHAR(150),
    To_Number VARCHAR(20) NOT NULL,
    SMS_Text VARCHAR(1000) NOT NULL,
    DateToSend @DATETIME NOT NULL,
    TimeToSend VARCHAR(8) NOT NULL,
    SentDate @DATETIME
);
CREATE INDEX IX_BulkSms_Pending ON BulkSms (SentDate, DateToSend);
)SQL");
        createTableIfMissing(c, "SendSms", R"SQL(
CREATE TABLE SendSms (
    SS_ID @ID,
    Guy_Code VARCHAR(20),
    PhoneNum VARCHAR(20) NOT NULL,
    SmsText VARCHAR(1000) NOT NULL,
    SendFDate VARCHAR(10) NOT NULL,
    SendFTime VARCHAR(8) NOT NULL,
    DeliveryCode VARCHAR(20) NOT NULL
);
CREATE INDEX IX_SendSms_Phone ON SendSms (PhoneNum);
)SQL");
    });

// What the texts sent after an invoice or a money document read of its header: the sale
// invoice's totals, date, note and the name typed for its buyer; the purchase return's date and
// note; the money receipt's or payment's number, direction, total, discount, date and note.
// Only the columns these texts read; the windows that issue these documents add theirs.
REGISTER_SCHEMA_CODE(6210, CompanyYear, "headers the texts after invoices and money documents read",
                     [](tavrik::db::Connection& c) {
                         addColumnsIfMissing(c, QStringLiteral("H_FO"),
                                             {{"SumPrice", "@MONEY NOT NULL DEFAULT 0"},
                                              {"SumTakhfif", "@MONEY NOT NULL DEFAULT 0"},
                                              {"UnTakhfif", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Sum_Tax", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Tot_Af", "@MONEY NOT NULL DEFAULT 0"},
                                              {"Tot_Ka", "@MONEY NOT NULL DEFAULT 0"},
                                              {"FO_ShDate", "VARCHAR(10)"},
                                              {"Note", "VARCHAR(250)"},
                                              {"Fo_T_Name", "VARCHAR(150)"}});
                         createTableIfMissing(c, "H_BKH", R"SQL(
CREATE TABLE H_BKH (
    Id_BKH @ID,
    NuBKH INTEGER NOT NULL,
    BKH_ShDate VARCHAR(10),
    Note VARCHAR(250)
);
)SQL");
                         createTableIfMissing(c, "H_Vajh", R"SQL(
CREATE TABLE H_Vajh (
    Id_Vajh @ID,
    Nu_Vajh INTEGER NOT NULL,
    Type_Vajh SMALLINT NOT NULL DEFAULT 0,
    Tot_Vajh @MONEY NOT NULL DEFAULT 0,
    Takhfif_Vajh @MONEY NOT NULL DEFAULT 0,
    ShDate_Vajh VARCHAR(10),
    Note_Vajh VARCHAR(250)
);
CREATE INDEX IX_H_Vajh_Nu ON H_Vajh (Nu_Vajh, Type_Vajh);
)SQL");
                     });
