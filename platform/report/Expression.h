#pragma once

// The small expression language of templates. A memo's text holds literal text and, in square
// brackets, expressions made of
//   field references       Dataset."Field"   (."Field" for the memo's own data set)
//   variables              Cash   or   <Cash>
//   literals               15000   1.5   'text'
//   whitelisted functions  SayNumberAtPersian(15000), FormatFloat('#,##0', x), ...
//   sums over a band       SUM(Lines."Price", MasterData1), COUNT(MasterData1)
//   system values          Page#  TotalPages#  Line#  Date  Time
//   + - * /                (+ joins texts)
// Nothing else: there is no statement, assignment or call of anything outside the table of
// functions, so a template cannot run code.

#include "common/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrik::report {

enum class SystemValue
{
    Page,
    TotalPages,
    Line,
    Date,
    Time
};

// What names exist while compiling; unknown names are refused at compile time.
struct CompileScope
{
    std::function<bool(const QString&)> dataSetExists;
    std::function<bool(const QString&)> variableExists;
    std::function<bool(const QString&)> dataBandExists;
    QString defaultDataSet; // the data set of ."Field"
};

struct ExprNode;

// A SUM or COUNT in an expression; the engine keeps its running value.
struct AggregateRef
{
    enum class Kind
    {
        Sum,
        Count
    };
    Kind kind = Kind::Sum;
    QString band;                        // the data band whose rows are summed
    std::shared_ptr<const ExprNode> arg; // the summed value (Sum)
};

class EvalContext
{
public:
    virtual ~EvalContext() = default;
    virtual QVariant field(const QString& dataSet, const QString& field) = 0;
    virtual QVariant variable(const QString& name) = 0;
    virtual QVariant aggregate(const AggregateRef& ref) = 0;
    virtual QVariant system(SystemValue v) = 0;
};

class Expression
{
public:
    Expression() = default;
    // Throws ReportError with a message naming what is wrong.
    static Expression compile(QStringView text, const CompileScope& scope);
    bool isNull() const { return !m_root; }
    QVariant evaluate(EvalContext& ctx) const;
    // Evaluates a sub-expression of an aggregate.
    static QVariant evaluate(const ExprNode& node, EvalContext& ctx);

    const std::vector<const AggregateRef*>& aggregates() const { return m_aggregates; }
    bool uses(SystemValue v) const { return m_system & (1u << unsigned(v)); }
    // The data sets whose fields it reads.
    const QStringList& dataSets() const { return m_dataSets; }

private:
    std::shared_ptr<const ExprNode> m_root;
    std::vector<const AggregateRef*> m_aggregates;
    QStringList m_dataSets;
    unsigned m_system = 0;
    friend class TextTemplate;
};

// A memo text: literal pieces and bracketed expressions.
class TextTemplate
{
public:
    TextTemplate() = default;
    // Throws ReportError for an expression that cannot be compiled or a bracket left open.
    static TextTemplate compile(const QString& text, bool allowExpressions,
                                const CompileScope& scope);
    QString evaluate(EvalContext& ctx, const QString& displayFormat = {}) const;
    bool isConstant() const
    {
        return m_parts.size() <= 1 && (m_parts.empty() || m_parts[0].expr.isNull());
    }
    const QString& constantText() const { return m_constant; }
    bool uses(SystemValue v) const;
    std::vector<const AggregateRef*> aggregates() const;
    QStringList dataSets() const;

private:
    struct Part
    {
        QString literal;
        Expression expr; // null for a literal
    };
    std::vector<Part> m_parts;
    QString m_constant;
};

// ---- values -------------------------------------------------------------------------------

// A number of a value when it has one (Currency, integers, doubles, booleans, numeric text;
// null and empty text are 0).
std::optional<Currency> toNumber(const QVariant& v);
// A date-time of a value (QDateTime, QDate, "yyyy-MM-dd[ HH:mm:ss[.zzz]]" text).
std::optional<QDateTime> toDateTime(const QVariant& v);
QVariant numberValue(Currency c);
// The text a memo shows for a value; a mask applies to numbers.
QString displayText(const QVariant& v, const QString& numberMask = {});
// A value read from the database, made engine-neutral: integers and floating numbers become
// Currency, decimal text (PostgreSQL numerics) too, timestamp text (SQLite) a QDateTime.
QVariant normaliseValue(const QVariant& dbValue);

// Delphi-style masks: "#,##0.00", "0.##", with literal text around the digits.
QString FormatFloat(const QString& mask, Currency value);
// "yyyy/mm/dd hh:nn:ss": yyyy yy mm m dd d hh h nn n ss s, quoted text kept.
QString FormatDateTime(const QString& mask, const QDateTime& value);

} // namespace tavrik::report
