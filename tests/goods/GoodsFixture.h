#pragma once

// A small shop for the goods lookups: two warehouses (001 with stock control, 002 without),
// groups, makers, property values and six goods that show each rule of the lists:
//   A  listed, stock 10, kept in stock ('I'), group 01 section 0101, maker 01, property 1 = 1
//   B  not shown on invoice search and out of stock in 001: never listed there
//   C  not shown on invoice search but in stock (3): listed while it lasts
//   D  inactive, stock 5: never listed
//   E  provider kind 'E', stock 7, section 0201, maker 02
//   F  a Latin name, stock 0.5, section 0102
// User codes U312, U200, U300, U400, U120, U999 (a code filter of 12 keeps A and E).

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace tavrik::test {

inline void SeedGoodsShop(db::Connection& y, const QString& codeShow = QStringLiteral("UC"),
                          const QString& nameShow = QStringLiteral("KN"))
{
    using db::Query;
    y.execute(QStringLiteral("DELETE FROM Options"));
    Query(y, QStringLiteral("INSERT INTO Options (rowID, KalaCodeShow, KalaNameShow) VALUES "
                            "(1, :C, :N)"))
        .bind(QStringLiteral("C"), codeShow)
        .bind(QStringLiteral("N"), nameShow)
        .exec();
    y.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name, CtrlMojodi) VALUES "
                             "('001', 'مرکزی', 1), ('002', 'شعبه', 0)"));
    y.execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                             "('01', 'لبنیات', NULL, 1), ('0101', 'شیر', '01', 2), "
                             "('0102', 'تنقلات', '01', 2), ('02', 'شوینده', NULL, 1), "
                             "('0201', 'مایع', '02', 2)"));
    y.execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('01', 'کاله'), "
                             "('02', 'پاک')"));
    for (int n = 1; n <= 5; ++n)
        y.execute(QStringLiteral("INSERT INTO Kala_Prop%1 (KPr%1_ID, KPr_Name) VALUES "
                                 "(1, 'ویژگی%1')")
                      .arg(n));
    struct G
    {
        const char *code, *name, *user, *barcode;
        int active, visible;
        const char *stock, *provider, *gi, *maker, *type;
        int prop1;
    } goods[] = {
        {"A", "شیر پاستوریزه کم چرب", "U312", "B312", 1, 1, "10", "I", "0101", "01", "PR", 1},
        {"B", "پنیر سفید", "U200", "B200", 1, 0, "0", "I", "0101", "01", "GO", 0},
        {"C", "کره حیوانی", "U300", "B300", 1, 0, "3", "I", "0101", "01", "GO", 0},
        {"D", "شیر کاکائو", "U400", "B400", 0, 1, "5", "I", "0101", "01", "GO", 0},
        {"E", "ماست چکیده", "U120", "B120", 1, 1, "7", "E", "0201", "02", "GO", 0},
        {"F", "CHIPS Salt", "U999", "B999", 1, 1, "0.5", nullptr, "0102", "01", "GO", 0},
    };
    for (const G& g : goods) {
        Query(y, QStringLiteral(
                     "INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_CodeFani, Barcode, "
                     "Active, VisibilityOnFactorSearch, K_PrKH, K_PrFo, K_PrRe, P_Fo2, "
                     "K_ProviderKind, K_GI, M_Code, K_Type, K_PropID1) VALUES (:C, :N, :U, :F, "
                     ":B, :A, :V, 1000, 2000, 2500, 2400, :P, :G, :M, :T, :P1)"))
            .bind(QStringLiteral("C"), g.code)
            .bind(QStringLiteral("N"), g.name)
            .bind(QStringLiteral("U"), g.user)
            .bind(QStringLiteral("F"), QString(QStringLiteral("F") + QString::fromLatin1(g.code)))
            .bind(QStringLiteral("B"), g.barcode)
            .bind(QStringLiteral("A"), g.active)
            .bind(QStringLiteral("V"), g.visible)
            .bind(QStringLiteral("P"), g.provider ? db::Value(g.provider) : db::Value())
            .bind(QStringLiteral("G"), g.gi)
            .bind(QStringLiteral("M"), g.maker)
            .bind(QStringLiteral("T"), g.type)
            .bind(QStringLiteral("P1"), g.prop1 ? db::Value(g.prop1) : db::Value())
            .exec();
        Query(y, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                                "('001', :C, CAST(:S AS NUMERIC(18,3)))"))
            .bind(QStringLiteral("C"), g.code)
            .bind(QStringLiteral("S"), g.stock)
            .exec();
    }
    // The second warehouse holds A (2 in stock), B and C (none).
    y.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES "
                             "('002', 'A', 2), ('002', 'B', 0), ('002', 'C', 0)"));
}

} // namespace tavrik::test
