/*
 * Lets a test describe one item by the few values it cares about and store it with a single
 * insert, the rest coming from defaults: weighed, active, untaxed. A lookup then reads the
 * technical code back, to show what the code under test has assigned.
 */
#pragma once

// Goods for the scale tests: a KalaId row with the columns the scales read.

#include "common/Money.h"
#include "platform/db/Query.h"

#include <QString>

namespace tavrik::test {

struct ScaleGoodsRow
{
    // Tests fill this struct by position, as in {"W1", "100001", "2100001", true, "GO", 45000}, so
    // a new field belongs at the end.
    const char* code;
    const char* fani = nullptr; // K_CodeFani; nullptr: NULL
    const char* barcode = nullptr;
    bool weighed = true;
    const char* type = "GO";
    // Amounts in rials. The two defaults differ so that a result of 1000 or 800 tells which price
    // column was read.
    std::int64_t retail = 1000;
    std::int64_t purchase = 800;
    int active = 1;
    int tax = 0;
};

inline void AddScaleGoods(db::Connection& c, const ScaleGoodsRow& g)
{
    db::Query q(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_CodeFani, Barcode, "
                                  "Point_Flag, K_Type, K_PrRe, K_PrKH, Active, HasTax) VALUES "
                                  "(:C, :N, :F, :B, :P, :T, :R, :K, :A, :H)"));
    q.bind(QStringLiteral("C"), QString::fromLatin1(g.code))
        .bind(QStringLiteral("N"), QString(QStringLiteral("کالای ") + QString::fromLatin1(g.code)));
    if (g.fani)
        q.bind(QStringLiteral("F"), QString::fromLatin1(g.fani));
    else
        q.bindNull(QStringLiteral("F"), db::Value::Type::Text);
    // An absent barcode is stored as NULL, not as empty text.
    if (g.barcode)
        q.bind(QStringLiteral("B"), QString::fromLatin1(g.barcode));
    else
        q.bindNull(QStringLiteral("B"), db::Value::Type::Text);
    q.bind(QStringLiteral("P"), g.weighed ? 1 : 0)
        .bind(QStringLiteral("T"), QString::fromLatin1(g.type))
        .bind(QStringLiteral("R"), Currency::fromRials(g.retail))
        .bind(QStringLiteral("K"), Currency::fromRials(g.purchase))
        .bind(QStringLiteral("A"), g.active)
        .bind(QStringLiteral("H"), g.tax)
        .exec();
}

inline QString FaniOf(db::Connection& c, const char* code)
{
    db::Query q(c, QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE K_Code = :C"));
    q.bind(QStringLiteral("C"), QString::fromLatin1(code));
    // The marker makes a missing row fail a comparison visibly.
    return q.first() ? q.at(0).toString() : QStringLiteral("<none>");
}

} // namespace tavrik::test
