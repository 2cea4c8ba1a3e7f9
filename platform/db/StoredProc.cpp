#include "platform/db/StoredProc.h"

#include <QMutex>
#include <QThread>

namespace tavrik::db {

namespace {
std::map<QString, ProcedureFn>& registry()
{
    static std::map<QString, ProcedureFn> r;
    return r;
}
} // namespace

QString ProcedureRegistry::normalise(const QString& name)
{
    QString n = name.trimmed();
    const qsizetype semi = n.indexOf(u';');
    if (semi >= 0)
        n.truncate(semi);
    if (n.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive))
        n.remove(0, 4);
    return n.toLower();
}

bool ProcedureRegistry::add(const QString& name, ProcedureFn fn)
{
    registry()[normalise(name)] = std::move(fn);
    return true;
}

const ProcedureFn* ProcedureRegistry::find(const QString& name)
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

Field ProcContext::in(const QString& param) const
{
    auto it = m_params.constFind(param.toLower());
    if (it == m_params.constEnd())
        return Field();
    return it->field();
}

bool ProcContext::has(const QString& param) const
{
    return m_params.contains(param.toLower());
}

void ProcContext::out(const QString& param, const Value& v)
{
    ProcParam& p = m_params[param.toLower()];
    if (p.direction() == ProcParam::Direction::Input)
        p.m_dir = ProcParam::Direction::Output;
    p.m_value = v;
}

StoredProc::StoredProc(Connection& c, QString name) : m_conn(c), m_name(std::move(name)) {}

ProcParam& StoredProc::param(const QString& name)
{
    QString n = name.toLower();
    if (n.startsWith(u'@'))
        n.remove(0, 1);
    return m_params[n];
}

bool StoredProc::hasParam(const QString& name) const { return m_params.contains(name.toLower()); }

void StoredProc::execProc()
{
    const ProcedureFn* fn = ProcedureRegistry::find(m_name);
    if (!fn)
        m_conn.raise(DbError(DbError::Kind::Other,
                             QStringLiteral("Could not find stored procedure '%1'.").arg(m_name)));
    // On SQLite the outer transaction is deferred (an immediate one costs a lock on every
    // attached file). When two stations then meet on the write lock, one gets SQLITE_BUSY at
    // once; its transaction has been rolled back whole, so the call is run again.
    const bool outer = m_conn.transactionDepth() == 0;
    const bool deferred = outer && m_conn.isSQLite();
    const QHash<QString, ProcParam> given = m_params;
    for (int attempt = 0;; ++attempt) {
        m_params = given;
        try {
            runOnce(*fn, deferred);
            return;
        } catch (const DbError& e) {
            if (!deferred || e.kind() != DbError::Kind::Busy || attempt >= 200)
                throw;
            QThread::msleep(1 + (attempt % 10));
        }
    }
}

void StoredProc::runOnce(const ProcedureFn& fn, bool deferred)
{
    for (auto& p : m_params)
        if (p.direction() == ProcParam::Direction::Output)
            p.m_value = Value();
    m_return = 0;
    ProcContext ctx(m_conn, m_params, m_name);
    m_conn.begin(!deferred);
    try {
        fn(ctx);
    } catch (DbError&) {
        m_conn.rollback();
        throw;
    } catch (const std::exception& e) {
        m_conn.rollback();
        m_conn.raise(DbError(DbError::Kind::Other,
                             QStringLiteral("%1: %2").arg(m_name, QString::fromUtf8(e.what()))));
    }
    if (ctx.refused()) {
        m_conn.rollback();
    } else {
        try {
            m_conn.commit();
        } catch (DbError& e) {
            if (e.kind() == DbError::Kind::ConnectionLost)
                e.setOutcomeUnknown(true);
            throw;
        }
    }
    m_return = ctx.returnValue();
}

} // namespace tavrik::db
