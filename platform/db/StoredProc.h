#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>

namespace tavrik::db {

class ProcContext;
using ProcedureFn = std::function<void(ProcContext&)>;

// The server procedures of the system: C++ functions registered by name (without the ";1"
// group suffix, case-insensitive), each run in one transaction on the calling connection.
class ProcedureRegistry
{
public:
    static bool add(const QString& name, ProcedureFn fn);
    static const ProcedureFn* find(const QString& name);
    static QString normalise(const QString& name); // "Sodore_F_Store;1" -> "sodore_f_store"
    static QStringList names();
};

#define TAVRIK_PROC_CAT2(a, b) a##b
#define TAVRIK_PROC_CAT(a, b) TAVRIK_PROC_CAT2(a, b)
// REGISTER_PROCEDURE("Name", [](ProcContext& c) { ... });
#define REGISTER_PROCEDURE(name, ...)                                                          \
    static const bool TAVRIK_PROC_CAT(tavrik_proc_registered_, __LINE__) =                     \
        ::tavrik::db::ProcedureRegistry::add(QStringLiteral(name), __VA_ARGS__)

class ProcParam
{
public:
    enum class Direction { Input, Output, InputOutput };
    ProcParam& operator=(const Value& v)
    {
        m_value = v;
        return *this;
    }
    // Marks an output parameter; it is NULL when the procedure starts.
    ProcParam& setOutput()
    {
        m_dir = Direction::Output;
        return *this;
    }
    ProcParam& setInputOutput()
    {
        m_dir = Direction::InputOutput;
        return *this;
    }
    Direction direction() const { return m_dir; }
    bool isNull() const { return m_value.isNull(); }
    const Value& value() const { return m_value; }
    Field field() const { return Field(m_value.isNull() ? QVariant() : m_value.variant()); }
    QString asString() const { return field().toString(); }
    int asInteger() const { return field().toInt(); }
    std::int64_t asInt64() const { return field().toInt64(); }
    tavrik::Currency asCurrency() const { return field().toCurrency(); }
    bool asBoolean() const { return field().toBool(); }

private:
    friend class StoredProc;
    friend class ProcContext;
    Value m_value;
    Direction m_dir = Direction::Input;
};

// What a procedure body sees.
class ProcContext
{
public:
    ProcContext(Connection& c, QHash<QString, ProcParam>& params, QString name)
        : m_conn(c), m_params(params), m_name(std::move(name)) {}
    Connection& connection() { return m_conn; }
    const QString& name() const { return m_name; }
    // An input parameter; a parameter the caller did not pass reads as NULL.
    Field in(const QString& param) const;
    bool has(const QString& param) const;
    void out(const QString& param, const Value& v);
    void setReturn(int rv) { m_return = rv; }
    // Returns a refusal: the transaction is rolled back and RETURN_VALUE is `code`.
    void refuse(int code)
    {
        m_return = code;
        m_refused = true;
    }
    int returnValue() const { return m_return; }
    bool refused() const { return m_refused; }

private:
    Connection& m_conn;
    QHash<QString, ProcParam>& m_params;
    QString m_name;
    int m_return = 0;
    bool m_refused = false;
};

// Calls a registered procedure by name, as the data modules call server procedures.
class StoredProc
{
public:
    StoredProc(Connection& c, QString name);
    void setProcName(const QString& name) { m_name = name; }
    const QString& procName() const { return m_name; }
    ProcParam& param(const QString& name);
    bool hasParam(const QString& name) const;
    void clearParams() { m_params.clear(); }
    // Runs the procedure in one transaction; throws DbError on a server error, after which
    // nothing of it remains.
    void execProc();
    int returnValue() const { return m_return; }

private:
    void runOnce(const ProcedureFn& fn, bool deferred);
    Connection& m_conn;
    QString m_name;
    QHash<QString, ProcParam> m_params; // lower-case names
    int m_return = 0;
};

} // namespace tavrik::db
