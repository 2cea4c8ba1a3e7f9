// Demo data the start-up needs: the option rows of the company and its fiscal year, the
// account levels and default accounts, a warehouse and the walk-in customer. The company's
// master rows are a step of their own (one file per transaction); they are written so that a
// run again after a stop writes the same, and come first: a stop after them leaves only the
// year file half made, which the next run rebuilds.
#include "database/Demo.h"
#include "platform/db/Query.h"

using tavrik::database::DemoContext;
using tavrik::db::Query;

REGISTER_DEMO_STEP(1900, "start-up options of the company", [](DemoContext& c) {
    Query(c.year,
          QStringLiteral("UPDATE Co_Options SET AutoBackUp = 1, AutoBackDay = 7, "
                         "DB_Ver = '4.0.4.6', KindOfSearchKala = 'N', P_PrinterOutPut = 's' "
                         "WHERE Co_Id = :Co"))
        .bind(QStringLiteral("Co"), c.coId)
        .exec();
    // A master row: an earlier run stopped before its year database was whole may have
    // written it already.
    Query(c.year, QStringLiteral("INSERT INTO Co_POptions (Co_Id, Co_HeaderV, Co_QuorLogoV, "
                                 "Co_HBandHeight) VALUES (:Co, 1, 1, 120) ON CONFLICT (Co_Id) "
                                 "DO NOTHING"))
        .bind(QStringLiteral("Co"), c.coId)
        .exec();
});

REGISTER_DEMO_STEP(2000, "start-up options", [](DemoContext& c) {
    const QStringList rows = {
        QStringLiteral(
            "INSERT INTO Options (rowID, FirstSanadNum, PriceList_Def, BuyerKind_DefShow) "
            "VALUES (1, 1, 'RE', 'A')"),
        // Term cheques are debited to the received-cheques account of the demo chart.
        QStringLiteral("INSERT INTO Options_Store (D_Sandogh, D_cheqe, CalcTaxIsEnable, "
                       "OnRepeatBarcode, PosFactorPrice, TmpDBKind, BuyerKind_DefShow, "
                       "SodoreWithSanad) VALUES ('1101', '1106', 1, 'R', 'RE', 'L', 'A', 1)"),
        QStringLiteral("INSERT INTO Options_Retail (BuyerKind_DefShow) VALUES ('A')"),
        QStringLiteral(
            "INSERT INTO Options_WebStore (ws_KalaHeight, ws_KalaWidth) VALUES (320, 320)"),
        QStringLiteral("INSERT INTO Options_SMS_AutoSend (F_Store_AutoSend) VALUES (0)"),
        // The labels of the demo's scale: EAN-13 "21", the goods' five-digit technical code,
        // kilograms (2 digits) and grams (3 digits), a check digit.
        QStringLiteral("INSERT INTO Options_BAB (BAB_IsActive, BAB_ScalePerfix, BAB_BarLen, "
                       "BAB_KCodeSP, BAB_KCodeLen, BAB_WeightSP, BAB_WeightLen, BAB_IntSP, "
                       "BAB_IntLen, BAB_DecSP, BAB_DecLen, BAB_KPriceLen, BAB_SumPriceLen, "
                       "BAB_DiscountPriceLen, BAB_TaxPriceLen) VALUES (1, 21, 13, 3, 5, 8, 5, 8, "
                       "2, 10, 3, 0, 0, 0, 0)"),
        QStringLiteral("INSERT INTO Options_TScope (BABT_IsActive) VALUES (0)"),
        QStringLiteral("INSERT INTO Xman (Activate) VALUES (0)"),
        QStringLiteral(
            "INSERT INTO Accounting_Lvl (Acc_Lvl, Lvl_Name, Lvl_Len, Parent_len) VALUES "
            "(1, 'گروه', 1, 0), (2, 'کل', 2, 1), (3, 'معین', 4, 2), (4, 'تفصیلی', 8, 4)"),
        QStringLiteral(
            "INSERT INTO AutoCode (Acc_FO, Acc_BFO, Acc_Sandogh, Acc_Bank_Jary, Acc_Bedeh, "
            "Acc_Bestan, Acc_FO_Takhfif) VALUES ('6101', '6102', '1101', '1102', '1103', "
            "'3101', '6103')"),
        QStringLiteral("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')"),
        QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار مرکزی')"),
        QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی')"),
    };
    for (const QString& sql : rows)
        Query(c.year, sql).exec();
});
