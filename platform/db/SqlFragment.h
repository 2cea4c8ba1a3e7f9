#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

namespace tavrik::db {

// A piece of SQL text for a `&Name` macro. It can only be made from text written in the
// program (a string literal, checked at compile time), numbers, lists of numbers, quoted code
// lists and checked identifiers, so that text a person typed cannot become SQL by accident:
// that goes into a bound `:Name` parameter.
class SqlFragment
{
public:
    SqlFragment() = default;
    // A literal in the source code.
    template <std::size_t N> consteval SqlFragment(const char (&literal)[N]) : m_lit(literal) {}

    static SqlFragment number(std::int64_t n);
    static SqlFragment numberList(const QList<std::int64_t>& ns); // "1,2,3"; empty gives "NULL"
    static SqlFragment numberList(std::initializer_list<std::int64_t> ns);
    // Codes as a list of quoted SQL strings: 'a','b'. Quotes inside are doubled.
    static SqlFragment quotedList(const QStringList& codes);
    static SqlFragment quoted(const QString& code) { return quotedList({code}); }
    // A table, column or schema name; throws DbError when it is not [A-Za-z_][A-Za-z0-9_.]*.
    static SqlFragment identifier(const QString& name);
    // Concatenation of fragments.
    SqlFragment operator+(const SqlFragment& o) const;

    QString text() const;

private:
    struct Built
    {
    };
    SqlFragment(Built, QString t) : m_built(std::move(t)), m_isBuilt(true) {}
    const char* m_lit = nullptr;
    QString m_built;
    bool m_isBuilt = false;
};

} // namespace tavrik::db
