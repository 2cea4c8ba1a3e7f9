#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

namespace tavrik::db {

class ProcContext;
using ProcedureFn = std::function<void(ProcContext&)>;

enum class ParamDir
{
    In,
    Out,
    InOut
};

// How a procedure's body is run. Most run whole in one transaction that the call opens. A body
// with slow work that needs no lock (a password hash) runs outside one and opens its own short
// transactions with ProcContext::transaction.
enum class ProcRun
{
    InTransaction,
    OwnTransactions
};

// The short names a procedure's parameter list is written with. REGISTER_PROCEDURE brings
// them into scope for its own arguments only.
namespace procparam {
inline constexpr ParamDir In = ParamDir::In;
inline constexpr ParamDir Out = ParamDir::Out;
inline constexpr ParamDir InOut = ParamDir::InOut;
inline constexpr ProcRun OwnTransactions = ProcRun::OwnTransactions;
inline constexpr Value::Type Text = Value::Type::Text;
inline constexpr Value::Type Int = Value::Type::Integer;
inline constexpr Value::Type Int64 = Value::Type::Integer;
inline constexpr Value::Type Double = Value::Type::Double;
inline constexpr Value::Type Money = Value::Type::Currency;
inline constexpr Value::Type Qty = Value::Type::Quantity;
inline constexpr Value::Type Bool = Value::Type::Boolean;
inline constexpr Value::Type Date = Value::Type::Date;
inline constexpr Value::Type DateTime = Value::Type::DateTime;
inline constexpr Value::Type Bytes = Value::Type::Bytes;
} // namespace procparam

// One declared parameter: {"TmpFactorId", In, Int64}.
struct ProcParamSpec
{
    const char* name;
    ParamDir dir;
    Value::Type type;
};

struct ProcParamDecl
{
    QString name; // as declared
    ParamDir dir;
    Value::Type type;
};

struct ProcedureDef
{
    QString name; // as registered
    std::vector<ProcParamDecl> params;
    ProcedureFn fn;
    ProcRun run = ProcRun::InTransaction;
    // The declared parameter of that name (without case; a leading '@' is ignored), or -1.
    int indexOf(QStringView param) const;
};

// The server procedures of the system: C++ functions registered by name (without the ";1"
// group suffix, case-insensitive) with their parameter list, each run in one transaction on
// the calling connection. A second procedure of a registered name, a parameter declared twice
// or a declaration without a name or type stops the program at start (as schema steps do).
class ProcedureRegistry
{
public:
    static bool add(const QString& name, std::initializer_list<ProcParamSpec> params,
                    ProcedureFn fn);
    static bool add(const QString& name, std::initializer_list<ProcParamSpec> params, ProcRun run,
                    ProcedureFn fn);
    static const ProcedureDef* find(const QString& name);
    static QString normalise(const QString& name); // "Sodore_F_Store;1" -> "sodore_f_store"
    static QStringList names();
};

// REGISTER_PROCEDURE(Name, {{"Code", In, Int}, {"Price", Out, Money}},
//                    [](ProcContext& c) { ... });
// REGISTER_PROCEDURE(Name, {...}, OwnTransactions, [](ProcContext& c) { ... });
// defines tavrik_procedure_Name(), which registers the procedure "Name". The owning library's
// register call names it in its list: procedures are registered explicitly, never from static
// initialisers, so a library needs no whole-archive link.
#define TAVRIK_PROCEDURE_FN(name) tavrik_procedure_##name
#define REGISTER_PROCEDURE(name, ...)                                                              \
    extern "C" void TAVRIK_PROCEDURE_FN(name)()                                                    \
    {                                                                                              \
        using namespace ::tavrik::db::procparam;                                                   \
        ::tavrik::db::ProcedureRegistry::add(QStringLiteral(#name), __VA_ARGS__);                  \
    }                                                                                              \
    static_assert(true)

// A parameter of one call, bound to its declaration.
class ProcParam
{
public:
    // Sets the value passed in. A value of another type than declared is a DbError (an integer
    // is taken for a money, quantity, double or boolean parameter, a date for a date-time one).
    ProcParam& operator=(const Value& v);
    // Checks that the parameter is declared an output; it is NULL when the procedure starts.
    ProcParam& setOutput();
    // Checks that the parameter is declared input and output.
    ProcParam& setInputOutput();
    ParamDir direction() const { return m_decl->dir; }
    const QString& name() const { return m_decl->name; }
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
    ProcParam(const ProcedureDef& def, int index);
    void assign(const Value& v, const char* who);
    const ProcedureDef* m_def;
    const ProcParamDecl* m_decl;
    Value m_value;
};

// What a procedure body sees. Reading or writing a name the procedure does not declare, reading
// an output or writing an input is a DbError naming the procedure and the parameter.
class ProcContext
{
public:
    ProcContext(Connection& c, const ProcedureDef& def, std::vector<ProcParam>& params)
        : m_conn(c), m_def(def), m_params(params)
    {
    }
    Connection& connection() { return m_conn; }
    const QString& name() const { return m_def.name; }
    // An input parameter; NULL when the caller passed nothing for it.
    Field in(const QString& param) const;
    Field in(const char* param) const { return in(QString::fromLatin1(param)); }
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
    // For a body run with OwnTransactions: runs `work` in one transaction, run again whole when
    // it meets a busy engine, as a call is (see StoredProc::execProc).
    void transaction(const std::function<void()>& work);

private:
    ProcParam& at(const QString& param, bool write) const;
    ProcParam& find(const QString& param, bool write) const;
    Connection& m_conn;
    const ProcedureDef& m_def;
    std::vector<ProcParam>& m_params;
    int m_return = 0;
    bool m_refused = false;
};

// Calls a registered procedure by name, as the data modules call server procedures.
class StoredProc
{
public:
    StoredProc(Connection& c, QString name);
    void setProcName(const QString& name);
    const QString& procName() const { return m_name; }
    // A declared parameter; throws DbError for an unknown procedure or an undeclared name.
    ProcParam& param(const QString& name);
    // Every parameter back to NULL.
    void clearParams();
    // Runs the procedure in one transaction; throws DbError on a server error, after which
    // nothing of it remains. Called outside any transaction, a call that meets a busy engine
    // (SQLite's write lock, a PostgreSQL deadlock) is run again whole after a jittered pause,
    // for up to the connection's busyRetrySeconds.
    void execProc();
    int returnValue() const { return m_return; }

private:
    const ProcedureDef& definition();
    Connection& m_conn;
    QString m_name;
    const ProcedureDef* m_def = nullptr;
    std::vector<ProcParam> m_params; // in declaration order
    int m_return = 0;
};

} // namespace tavrik::db
