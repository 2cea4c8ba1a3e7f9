#pragma once

// The fields of a document's header or line, read from a result row by declared columns: a
// kind lists once which column fills which member, and ReadRecord fills a struct from a query's
// current row or a fetched row. Money and quantities are read exactly; text may be trimmed.

#include "common/Money.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <type_traits>

namespace tavrik::documents {

template <class T> struct RecordColumn
{
    QStringView column;
    std::function<void(T&, const db::Field&)> read;
};
template <class T> using RecordColumns = QList<RecordColumn<T>>;

// The column into the member, by the member's type (a bool is 1 for true).
template <class T, class M> RecordColumn<T> Column(QStringView column, M T::*member)
{
    return {column, [member](T& r, const db::Field& f) {
                if constexpr (std::is_same_v<M, QString>)
                    r.*member = f.toString();
                else if constexpr (std::is_same_v<M, Currency>)
                    r.*member = f.toCurrency();
                else if constexpr (std::is_same_v<M, Quantity>)
                    r.*member = f.toQuantity();
                else if constexpr (std::is_same_v<M, QDateTime>)
                    r.*member = f.toDateTime();
                else if constexpr (std::is_same_v<M, bool>)
                    r.*member = f.toInt() == 1;
                else if constexpr (std::is_same_v<M, int>)
                    r.*member = f.toInt();
                else
                    r.*member = f.toInt64();
            }};
}

// A text column without its padding (codes of fixed-width columns).
template <class T> RecordColumn<T> TrimmedColumn(QStringView column, QString T::*member)
{
    return {column, [member](T& r, const db::Field& f) { r.*member = f.toString().trimmed(); }};
}

// `row` is a Query on its current row or a fetched db::Row.
template <class T, class Row> T ReadRecord(const Row& row, const RecordColumns<T>& columns)
{
    T r;
    for (const RecordColumn<T>& c : columns)
        c.read(r, row[c.column]);
    return r;
}

} // namespace tavrik::documents
