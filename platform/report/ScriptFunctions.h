#pragma once

// The table of functions a template may call. Extension modules add their functions to it
// (with syntax text, category and description for the designer) and remove them again when
// they go; nothing outside the table can be called from a template.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace tavrik::report {

struct ScriptFunction
{
    QString name;   // as templates write it: "SayNumberAtPersian"
    QString syntax; // "function SayNumberAtPersian(Numbar:Currency): String"
    QString category;
    QString description;
    int minArgs = 0;
    int maxArgs = 0;
    // Gets the arguments as the expression computed them; throws ReportError (or any
    // std::exception, which the engine reports) for bad arguments.
    std::function<QVariant(const QVariantList&)> call;
};

class ScriptFunctionTable
{
public:
    // The process-wide table, with the standard functions and the registered extension
    // modules in it.
    static ScriptFunctionTable& global();

    void add(ScriptFunction f);
    // Removes a function by name; false when there is none.
    bool remove(const QString& name);
    // By name, not case-sensitive.
    const ScriptFunction* find(const QString& name) const;
    QList<ScriptFunction> all() const;

private:
    std::vector<ScriptFunction> m_functions;
};

// A module that adds functions to a table while it lives.
class ScriptExtension
{
public:
    virtual ~ScriptExtension() = default;
};

// Extension modules the global table creates when it is first used.
using ScriptExtensionFactory =
    std::function<std::unique_ptr<ScriptExtension>(ScriptFunctionTable&)>;
void registerScriptExtension(ScriptExtensionFactory factory);

// The Persian words and solar date functions of the shop ("Quorvant" category): FarsiDate,
// SayNumberAtPersian, SayFarsiDateAtPersian, SayEnglishDateAtPersian.
class T_QVFast : public ScriptExtension
{
public:
    explicit T_QVFast(ScriptFunctionTable& table);
    ~T_QVFast() override;

private:
    ScriptFunctionTable& m_table;
    QStringList m_added;
};

} // namespace tavrik::report
