#include "platform/report/ScriptFunctions.h"

#include "common/ConversionError.h"
#include "common/PersianWords.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"

namespace tavrik::report {

namespace {

std::vector<ScriptExtensionFactory>& factories()
{
    static std::vector<ScriptExtensionFactory> f;
    return f;
}

// Arguments as the conversion routines take them: dates as QDateTime, amounts as Currency.
QVariant dateArg(const QVariant& v)
{
    if (auto d = toDateTime(v))
        return *d;
    if (auto n = toNumber(v))
        return n->toDouble(); // days since 1899-12-30, as scripts hold dates
    return v;
}

QVariant amountArg(const QVariant& v)
{
    if (auto n = toNumber(v))
        return QVariant::fromValue(*n);
    return v;
}

class StandardFunctions : public ScriptExtension
{
public:
    explicit StandardFunctions(ScriptFunctionTable& t)
    {
        const QString cat = QStringLiteral("Formatting");
        t.add({QStringLiteral("FormatFloat"),
               QStringLiteral("function FormatFloat(Mask: String; Value: Extended): String"), cat,
               QStringLiteral("A number written by a mask such as #,##0.00"), 2, 2,
               [](const QVariantList& a) {
                   auto n = toNumber(a.value(1));
                   if (!n)
                       throw ReportError(QStringLiteral("FormatFloat: \"%1\" is not a number")
                                             .arg(a.value(1).toString()));
                   return QVariant(FormatFloat(a.value(0).toString(), *n));
               }});
        t.add({QStringLiteral("FormatDateTime"),
               QStringLiteral("function FormatDateTime(Mask: String; Value: TDateTime): String"),
               cat, QStringLiteral("A date and time written by a mask such as yyyy/mm/dd hh:nn"), 2,
               2, [](const QVariantList& a) {
                   auto d = toDateTime(a.value(1));
                   if (!d)
                       return QVariant(QString());
                   return QVariant(FormatDateTime(a.value(0).toString(), *d));
               }});
    }
};

} // namespace

ScriptFunctionTable& ScriptFunctionTable::global()
{
    struct Global
    {
        ScriptFunctionTable table;
        std::vector<std::unique_ptr<ScriptExtension>> modules; // destroyed before the table
        Global()
        {
            modules.push_back(std::make_unique<StandardFunctions>(table));
            modules.push_back(std::make_unique<T_QVFast>(table));
            for (const auto& f : factories())
                modules.push_back(f(table));
        }
    };
    static Global g;
    return g.table;
}

void registerScriptExtension(ScriptExtensionFactory factory)
{
    factories().push_back(std::move(factory));
}

void ScriptFunctionTable::add(ScriptFunction f)
{
    remove(f.name);
    m_functions.push_back(std::move(f));
}

bool ScriptFunctionTable::remove(const QString& name)
{
    for (auto it = m_functions.begin(); it != m_functions.end(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            m_functions.erase(it);
            return true;
        }
    }
    return false;
}

const ScriptFunction* ScriptFunctionTable::find(const QString& name) const
{
    for (const ScriptFunction& f : m_functions)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QList<ScriptFunction> ScriptFunctionTable::all() const
{
    return QList<ScriptFunction>(m_functions.begin(), m_functions.end());
}

T_QVFast::T_QVFast(ScriptFunctionTable& table) : m_table(table)
{
    // One dispatch for the four, by upper-cased name, as the conversion routines expect.
    for (const ReportScriptFunction& f : QVFastFunctions()) {
        const QString upper = f.name;
        const bool dateArgument = upper == u"FARSIDATE" || upper == u"SAYENGLISHDATEATPERSIAN";
        const bool amountArgument = upper == u"SAYNUMBERATPERSIAN";
        // The name as templates write it is the one in the syntax text.
        QString written = f.syntax.section(u' ', 1).section(u'(', 0, 0);
        if (written.isEmpty())
            written = f.name;
        m_table.add({written, f.syntax, f.category, f.description, 1, 1,
                     [upper, dateArgument, amountArgument](const QVariantList& a) {
                         QVariantList args;
                         const QVariant v = a.value(0);
                         // An empty or null date prints empty (0 would be 1899-12-30).
                         if (dateArgument && (v.isNull() || !v.isValid() ||
                                              (v.typeId() == QMetaType::QString &&
                                               v.toString().trimmed().isEmpty())))
                             return QVariant(QString());
                         args << (dateArgument     ? dateArg(v)
                                  : amountArgument ? amountArg(v)
                                                   : QVariant(displayText(v)));
                         try {
                             return CallQVFastFunction(upper, args);
                         } catch (const ConversionError& e) {
                             throw ReportError(e.message());
                         }
                     }});
        m_added << written;
    }
}

T_QVFast::~T_QVFast()
{
    for (const QString& n : m_added)
        m_table.remove(n);
}

} // namespace tavrik::report
