/*
 * Registers C++ functions as named procedures and runs them with type-checked parameters, in
 * transactions that are repeated when the engine is busy. A call looks up its definition on first
 * use, builds one parameter slot per declaration and hands the body a ProcContext over those same
 * slots, so what the body writes is what the caller reads afterwards. execProc puts
 * runWithBusyRetry and runInTransaction around the body, unless the procedure opens its own
 * transactions, which reach the same two functions through ProcContext::transaction. A procedure
 * must be registered before a call needs its definition.
 */
#include "platform/db/StoredProc.h"
#include "platform/db/BusyWait.h"
#include "platform/db/Transaction.h"

#include <QThread>
#include <algorithm>
#include <map>
#include <random>

namespace tavrik::db {

namespace {

// Built on first use, so registration does not depend on the order in which statics are set up.
// Nodes of a std::map do not move when more are added, which keeps the definition pointers held by
// StoredProc and ProcParam valid.
std::map<QString, ProcedureDef>& registry()
{
    static std::map<QString, ProcedureDef> r;
    return r;
}

QString typeName(Value::Type t)
{
    switch (t) {
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Text:
        return QStringLiteral("text");
    case Value::Type::Integer:
        return QStringLiteral("integer");
    case Value::Type::Double:
        return QStringLiteral("double");
    case Value::Type::Currency:
        return QStringLiteral("money");
    case Value::Type::Quantity:
        return QStringLiteral("quantity");
    case Value::Type::Boolean:
        return QStringLiteral("boolean");
    case Value::Type::Date:
        return QStringLiteral("date");
    case Value::Type::DateTime:
        return QStringLiteral("date-time");
    case Value::Type::Bytes:
        return QStringLiteral("bytes");
    }
    return {};
}

// Whether a value of type `given` may stand for a parameter declared `declared`.
bool accepts(Value::Type declared, Value::Type given)
{
    using T = Value::Type;
    // NULL fits every declared type; assign then gives it the declared one.
    if (given == declared || given == T::Null)
        return true;
    // Widening goes one way: an integer may stand for money, but money for an integer parameter is
    // refused, and so is a double for money.
    switch (declared) {
    case T::Currency:
    case T::Quantity:
    case T::Double:
    case T::Boolean:
        return given == T::Integer;
    case T::Integer:
        return given == T::Boolean;
    case T::DateTime:
        return given == T::Date;
    default:
        return false;
    }
}

[[noreturn]] void fail(const QString& message)
{
    throw DbError(DbError::Kind::Other, message);
}

[[noreturn]] void undeclared(const ProcedureDef& def, const QString& param, const char* who)
{
    fail(QStringLiteral("the procedure %1 has no parameter '%2' (%3)")
             .arg(def.name, param, QString::fromLatin1(who)));
}

// The pause before the next run of a call that met a busy engine: growing with each attempt
// up to a ceiling, and random within its upper half so that stations that met each other do
// not meet again at the same moment.
std::chrono::milliseconds busyPause(int attempt)
{
    thread_local std::minstd_rand random{std::random_device{}()};
    // Attempt 0 has a ceiling of 2 and pauses 1 to 2 ms, attempt 5 a ceiling of 64 and pauses 32
    // to 64 ms; from attempt 6 on, 128 is cut to 100, giving 50 to 100 ms. Capping the shift at 6
    // keeps it from overflowing however many attempts there are.
    const int ceiling = std::min(100, 2 << std::min(attempt, 6));
    std::uniform_int_distribution<int> pick(ceiling / 2, ceiling);
    return std::chrono::milliseconds(pick(random));
}

// Runs `once` (one whole transaction) until it goes through. On SQLite the outer transaction is
// deferred (an immediate one costs a lock on every attached file); when two stations then meet
// on the write lock, one gets SQLITE_BUSY. PostgreSQL ends one of two deadlocked transactions
// the same way. Either way the transaction has been rolled back whole and nothing of it
// committed, so it is run again. Inside a caller's transaction the caller decides, and a
// commit whose outcome is unknown is never repeated.
void runWithBusyRetry(Connection& c, const std::function<void(bool deferred)>& once,
                      const std::function<void()>& beforeEachRun)
{
    const bool outer = c.transactionDepth() == 0;
    const bool deferred = outer && c.isSQLite();
    // Looked at only after a failed run, so it never cuts a run short. With busyRetrySeconds at 0
    // or below there is exactly one run; with 5, a Busy failure after 4.9 seconds may still be
    // followed by a pause and another run.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::max(0, c.settings().busyRetrySeconds));
    BusyWait wait(BusyWaitReason::Writing);
    const ShortEngineWait briefLockWaits(c, outer && wait.watched());
    for (int attempt = 0;; ++attempt) {
        if (beforeEachRun)
            beforeEachRun();
        try {
            once(deferred);
            return;
        } catch (const DbError& e) {
            // Unwinding has already destroyed the guard inside `once`, so the pause below is not
            // spent within its scope.
            if (!outer || e.kind() != DbError::Kind::Busy || e.outcomeUnknown() ||
                std::chrono::steady_clock::now() >= deadline)
                throw;
            // Giving up ends the wait as its running out does: nothing of the call remains.
            if (!wait.pause(busyPause(attempt)))
                throw;
        }
    }
}

// One transaction around `work`: rolled back whole when it throws or is refused.
void runInTransaction(Connection& c, bool deferred, const QString& procName,
                      const std::function<void()>& work, const std::function<bool()>& refused)
{
    Transaction t(c, deferred ? Connection::Lock::Deferred : Connection::Lock::Write);
    try {
        work();
    } catch (DbError&) {
        // Passed on unchanged, because the retry loop decides by its kind and outcomeUnknown();
        // the guard's destructor does the rollback.
        throw;
    } catch (const std::exception& e) {
        t.rollback(); // before the error hook sees it
        c.raise(DbError(DbError::Kind::Other,
                        QStringLiteral("%1: %2").arg(procName, QString::fromUtf8(e.what()))));
    }
    // A refusal is a normal return and not an error, so the retry loop ends here and execProc
    // still picks up the refusal's code.
    if (refused && refused())
        return; // rolled back with the scope
    try {
        t.commit();
    } catch (DbError& e) {
        // A connection lost during COMMIT leaves it open whether the server wrote the work. The
        // flag is set on the caught object itself, so the bare throw carries it on and the retry
        // loop does not run the work a second time.
        if (e.kind() == DbError::Kind::ConnectionLost)
            e.setOutcomeUnknown(true);
        throw;
    }
}

} // namespace

int ProcedureDef::indexOf(QStringView param) const
{
    if (param.startsWith(u'@'))
        param = param.mid(1);
    for (std::size_t i = 0; i < params.size(); ++i)
        if (param.compare(params[i].name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString ProcedureRegistry::normalise(const QString& name)
{
    // Trimming comes first so that the prefix test sees the real start of the name: "
    // dbo.Sodore_F_Store;1" becomes "sodore_f_store".
    QString n = name.trimmed();
    const qsizetype semi = n.indexOf(u';');
    if (semi >= 0)
        n.truncate(semi);
    if (n.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive))
        n.remove(0, 4);
    return n.toLower();
}

bool ProcedureRegistry::add(const QString& name, std::initializer_list<ProcParamSpec> params,
                            ProcedureFn fn)
{
    return add(name, params, ProcRun::InTransaction, std::move(fn));
}

bool ProcedureRegistry::add(const QString& name, std::initializer_list<ProcParamSpec> params,
                            ProcRun run, ProcedureFn fn)
{
    // Duplicates are judged by the normalised key, so "dbo.Foo" and "foo;1" are the same
    // procedure. The definition keeps the name as it was given, for use in messages.
    const QString key = normalise(name);
    if (key.isEmpty() || !fn)
        qFatal("a procedure without a name or body registered");
    if (registry().count(key))
        qFatal("procedure %s registered twice", qPrintable(name));
    ProcedureDef def{name, {}, std::move(fn), run};
    for (const ProcParamSpec& p : params) {
        const QString pname = QString::fromUtf8(p.name ? p.name : "").trimmed();
        // A leading '@' is refused because indexOf strips it from the name it is asked for: a
        // lookup of "@Code" searches for "Code" and would miss a parameter declared as "@Code".
        if (pname.isEmpty() || pname.startsWith(u'@') || p.type == Value::Type::Null)
            qFatal("procedure %s declares a parameter without a name or type", qPrintable(name));
        // Searches the parameters taken so far, without case, so Code and CODE count as a
        // duplicate.
        if (def.indexOf(pname) >= 0)
            qFatal("procedure %s declares the parameter %s twice", qPrintable(name),
                   qPrintable(pname));
        def.params.push_back({pname, p.dir, p.type});
    }
    registry().emplace(key, std::move(def));
    return true;
}

const ProcedureDef* ProcedureRegistry::find(const QString& name)
{
    auto it = registry().find(normalise(name));
    return it == registry().end() ? nullptr : &it->second;
}

QStringList ProcedureRegistry::names()
{
    QStringList out;
    for (const auto& [k, v] : registry())
        out << k;
    return out;
}

// m_value is built from m_decl, so the class must keep declaring m_decl before m_value. The index
// is not checked here and must be a position within def.params.
ProcParam::ProcParam(const ProcedureDef& def, int index)
    : m_def(&def), m_decl(&def.params[std::size_t(index)]), m_value(Value::null(m_decl->type))
{
}

void ProcParam::assign(const Value& v, const char* who)
{
    if (!accepts(m_decl->type, v.type()))
        fail(QStringLiteral("the parameter '%1' of the procedure %2 is %3; %4 gave %5")
                 .arg(m_decl->name, m_def->name, typeName(m_decl->type), QString::fromLatin1(who),
                      typeName(v.type())));
    // Only NULL takes on the declared type. Other values are stored as given, so an integer passed
    // for a money parameter stays an integer Value.
    m_value = v.isNull() ? Value::null(m_decl->type) : v;
}

ProcParam& ProcParam::operator=(const Value& v)
{
    assign(v, "the caller");
    return *this;
}

// Only a check, with no change to the value; an InOut parameter passes it as well as an Out one.
ProcParam& ProcParam::setOutput()
{
    if (m_decl->dir == ParamDir::In)
        fail(QStringLiteral("the parameter '%1' of the procedure %2 is an input only")
                 .arg(m_decl->name, m_def->name));
    return *this;
}

ProcParam& ProcParam::setInputOutput()
{
    if (m_decl->dir != ParamDir::InOut)
        fail(QStringLiteral("the parameter '%1' of the procedure %2 is not input and output")
                 .arg(m_decl->name, m_def->name));
    return *this;
}

// find only detects the misuse; its DbError is raised again through the connection, as the other
// errors of a call are.
ProcParam& ProcContext::at(const QString& param, bool write) const
{
    try {
        return find(param, write);
    } catch (DbError& e) {
        m_conn.raise(e);
    }
}

ProcParam& ProcContext::find(const QString& param, bool write) const
{
    const int i = m_def.indexOf(param);
    if (i < 0)
        undeclared(m_def, param, write ? "written by its body" : "read by its body");
    ProcParam& p = m_params[std::size_t(i)];
    if (write && p.direction() == ParamDir::In)
        fail(QStringLiteral("the procedure %1 writes its input parameter '%2'")
                 .arg(m_def.name, p.name()));
    if (!write && p.direction() == ParamDir::Out)
        fail(QStringLiteral("the procedure %1 reads its output parameter '%2'")
                 .arg(m_def.name, p.name()));
    return p;
}

// Reads the slot as it is now, so for an InOut parameter a value the body wrote earlier with out()
// is what comes back.
Field ProcContext::in(const QString& param) const
{
    return at(param, false).field();
}

void ProcContext::out(const QString& param, const Value& v)
{
    at(param, true).assign(v, "its body");
}

StoredProc::StoredProc(Connection& c, QString name) : m_conn(c), m_name(std::move(name)) {}

// Drops the parameter slots even when the name stays the same, so references obtained from param()
// before this call must not be used after it.
void StoredProc::setProcName(const QString& name)
{
    m_name = name;
    m_def = nullptr;
    m_params.clear();
}

// The lookup result is kept until setProcName. A failed lookup leaves m_def null, so the next call
// tries again. The slots are built once and not added to later, which keeps references returned by
// param() valid in the meantime.
const ProcedureDef& StoredProc::definition()
{
    if (!m_def) {
        m_def = ProcedureRegistry::find(m_name);
        if (!m_def)
            m_conn.raise(
                DbError(DbError::Kind::Other,
                        QStringLiteral("Could not find stored procedure '%1'.").arg(m_name)));
        m_params.clear();
        m_params.reserve(m_def->params.size());
        for (std::size_t i = 0; i < m_def->params.size(); ++i)
            m_params.push_back(ProcParam(*m_def, int(i)));
    }
    return *m_def;
}

ProcParam& StoredProc::param(const QString& name)
{
    const ProcedureDef& def = definition();
    const int i = def.indexOf(name);
    if (i < 0) {
        try {
            undeclared(def, name, "passed by the caller");
        } catch (DbError& e) {
            m_conn.raise(e);
        }
    }
    return m_params[std::size_t(i)];
}

void StoredProc::clearParams()
{
    for (ProcParam& p : m_params)
        p.m_value = Value::null(p.m_decl->type);
}

void StoredProc::execProc()
{
    definition();
    // The copy is needed because the body writes into the same slots: an InOut parameter passed as
    // 5 and set to 6 by a run that ends Busy is 5 again for the next run. Results stay in the
    // slots after the call, so a later execProc starts an InOut parameter from what this one left.
    std::vector<Value> given;
    given.reserve(m_params.size());
    for (const ProcParam& p : m_params)
        given.push_back(p.m_value);
    // Every run starts from the caller's values, outputs NULL.
    auto reset = [&] {
        for (std::size_t i = 0; i < m_params.size(); ++i)
            m_params[i].m_value = m_params[i].direction() == ParamDir::Out
                                      ? Value::null(m_params[i].m_decl->type)
                                      : given[i];
        m_return = 0;
    };
    // Here the body runs once, with no retry around it; only the pieces it hands to
    // ProcContext::transaction are repeated.
    if (m_def->run == ProcRun::OwnTransactions) {
        reset();
        ProcContext ctx(m_conn, *m_def, m_params);
        try {
            m_def->fn(ctx);
        } catch (DbError&) {
            throw;
        } catch (const std::exception& e) {
            m_conn.raise(
                DbError(DbError::Kind::Other,
                        QStringLiteral("%1: %2").arg(m_def->name, QString::fromUtf8(e.what()))));
        }
        m_return = ctx.returnValue();
        return;
    }
    runWithBusyRetry(
        m_conn,
        [&](bool deferred) {
            // Made anew for each run, so a return code or refusal from an abandoned run does not
            // reach the next one.
            ProcContext ctx(m_conn, *m_def, m_params);
            runInTransaction(
                m_conn, deferred, m_def->name, [&] { m_def->fn(ctx); },
                [&] { return ctx.refused(); });
            // Reached after a commit or a refusal. When the run throws, the 0 set by reset stays.
            m_return = ctx.returnValue();
        },
        reset);
}

// Nothing is reset between runs: outputs and captured variables keep what an abandoned run wrote,
// so `work` must set them afresh each time. No refusal check is passed on, so `work` gives up its
// transaction by throwing.
void ProcContext::transaction(const std::function<void()>& work)
{
    runWithBusyRetry(
        m_conn,
        [&](bool deferred) { runInTransaction(m_conn, deferred, m_def.name, work, nullptr); },
        nullptr);
}

} // namespace tavrik::db
