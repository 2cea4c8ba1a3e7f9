#pragma once

// The checks a save runs on what it is about to store, so that it stores each value whole or
// refuses it: a text no longer than its column and free of characters that are not text
// (control characters, bidi embeddings, overrides and isolates, unpaired surrogates), a number
// inside its column's range and its rule, a code that names an existing row. One table of
// rules per form names each field's column, its Persian caption, its width and its range; the
// window's boxes take their widths from the same table, and the save procedure runs the same
// checks again for a caller that skipped the window.
//
// A refusal is a message naming the field. A procedure hands it back in its output parameter
// `FieldRefusalParam` with RETURN_VALUE `FieldRefusedAnswer`; client code that is no procedure
// throws `FieldRefused`.

#include "common/Money.h"
#include "platform/base/Error.h"
#include "platform/db/Value.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tavrik::db {

class Connection;
class ProcContext;

enum class FieldKind
{
    Text,   // a one-line text
    Memo,   // a text of several lines: line breaks and tabs are allowed
    Number, // a number with a range
};

struct FieldRule
{
    std::string_view column;  // the column or parameter name
    std::string_view caption; // the field's name as its window labels it, UTF-8
    FieldKind kind = FieldKind::Text;
    int width = 0;       // texts: the column's width in characters
    long double min = 0; // numbers: the smallest and largest values allowed
    long double max = 0;
};

constexpr FieldRule TextField(std::string_view column, std::string_view caption, int width)
{
    return {column, caption, FieldKind::Text, width, 0, 0};
}
constexpr FieldRule MemoField(std::string_view column, std::string_view caption, int width)
{
    return {column, caption, FieldKind::Memo, width, 0, 0};
}
constexpr FieldRule NumberField(std::string_view column, std::string_view caption, long double min,
                                long double max)
{
    return {column, caption, FieldKind::Number, 0, min, max};
}

// The largest amount a money column (NUMERIC(19,4)) holds, and the largest quantity a document
// line takes: beyond it quantity times price leaves the money columns.
inline constexpr long double MaxMoney = 999999999999999.0L;
inline constexpr long double MaxLineQuantity = 999999999.0L;

// The rule of a column in a table of rules; nullptr when the table has none.
const FieldRule* FindFieldRule(std::span<const FieldRule> rules, std::string_view column);
// The width of a text column of the table; 0 when the table has no such text column.
int FieldWidth(std::span<const FieldRule> rules, std::string_view column);
QString FieldCaption(const FieldRule& rule);

// The place of the first character a stored text may not hold, or -1. Line breaks and tabs
// are allowed only where `lineBreaks` is true; the zero-width joiner and non-joiner and the
// direction marks (which Persian text uses) are allowed.
qsizetype FirstForbiddenCharacter(QStringView s, bool lineBreaks = false);

// The refusal messages, each naming the field.
namespace FieldTexts {
QString TooLong(const QString& caption, int width);
QString Forbidden(const QString& caption);
QString Negative(const QString& caption);
QString Below(const QString& caption, const QString& min);
QString Above(const QString& caption, const QString& max);
QString NotFound(const QString& caption);
QString NotNumber(const QString& caption);
} // namespace FieldTexts

// One field's check; an empty answer is no refusal.
QString CheckTextField(const FieldRule& rule, const QString& value);
QString CheckNumberField(const FieldRule& rule, long double value);
QString CheckNumberField(const FieldRule& rule, const Currency& value);
QString CheckNumberField(const FieldRule& rule, const Quantity& value);

// The checks of one save, run in turn until the first refusal, each by its column's rule. A
// column the table does not hold is a programming error (std::logic_error).
class FieldCheck
{
public:
    explicit FieldCheck(std::span<const FieldRule> rules) : m_rules(rules) {}

    FieldCheck& text(std::string_view column, const QString& value);
    FieldCheck& number(std::string_view column, long double value);
    FieldCheck& number(std::string_view column, const Currency& value);
    FieldCheck& number(std::string_view column, const Quantity& value);
    // A procedure's parameter by the column's name: texts by their rule, numbers by theirs
    // (NULL passes: the save stores its default). `param` defaults to the column.
    FieldCheck& param(ProcContext& c, std::string_view column, const char* param = nullptr);
    FieldCheck& params(ProcContext& c, std::initializer_list<std::string_view> columns);
    // A code that must name a row: `key` of `table` equal to the value (NULL or empty passes).
    FieldCheck& exists(Connection& db, std::string_view column, const Value& value,
                       const QString& table, const QString& key);
    // Several such codes read by one statement; the first missing one in the list refuses,
    // as the same checks run one by one would.
    struct Existing
    {
        std::string_view column;
        Value value;
        QString table;
        QString key;
    };
    FieldCheck& exist(Connection& db, std::initializer_list<Existing> codes);

    bool ok() const { return m_message.isEmpty(); }
    const QString& message() const { return m_message; }
    const QString& column() const { return m_column; }

    // In a procedure: refuses with the message (FieldRefusedAnswer, FieldRefusalParam) and
    // answers true when a check failed.
    bool refuse(ProcContext& c) const;
    // Elsewhere: throws FieldRefused when a check failed.
    void throwIfRefused() const;

private:
    const FieldRule& rule(std::string_view column) const;
    void fail(std::string_view column, QString message);
    std::span<const FieldRule> m_rules;
    QString m_message;
    QString m_column;
};

// RETURN_VALUE of a save procedure that refused a field, and its output parameter holding the
// message.
inline constexpr int FieldRefusedAnswer = -70;
inline constexpr const char* FieldRefusalParam = "Field_Refusal";

class FieldRefused : public Error
{
public:
    FieldRefused(QString message, QString column)
        : Error(std::move(message)), m_column(std::move(column))
    {
    }
    const QString& column() const noexcept { return m_column; }

private:
    QString m_column;
};

} // namespace tavrik::db
