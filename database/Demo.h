#pragma once

#include "database/Installer.h"
#include "platform/db/Connection.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tavrik::database {

// What a demo step works on: the master and company-year connections of the demo company.
struct DemoContext
{
    Installer& installer;
    db::Connection& master;
    db::Connection& year;
    int coId = 1;
    int yearId = 0;
    QString yearDb;
    QString hostName; // this computer's name, for the demo cash station
};

// Demo data comes in ordered steps; each subsystem adds its own (REGISTER_DEMO_STEP).
class DemoRegistry
{
public:
    static bool add(int order, QString name, std::function<void(DemoContext&)> fn);
    static void run(DemoContext& c);
    static std::vector<std::pair<int, QString>> steps(); // order and name, in order
};

// Each demo step defines a function of its own, named for its order (tavrik_demo_step_2500),
// which the owning library's register call names in its list.
#define TAVRIK_DEMO_STEP_FN(order) tavrik_demo_step_##order
#define REGISTER_DEMO_STEP(order, name, ...)                                                       \
    extern "C" void TAVRIK_DEMO_STEP_FN(order)()                                                   \
    {                                                                                              \
        ::tavrik::database::DemoRegistry::add(order, QStringLiteral(name), __VA_ARGS__);           \
    }                                                                                              \
    static_assert(true)

struct DemoResult
{
    QString yearDb;
    int coId = 0;
    int yearId = 0;
    bool created = false; // false when the demo company was already there
};

// Creates the installation when missing and the demo company with its current fiscal year.
DemoResult createDemo(Installer& installer, const QString& hostName,
                      const std::function<void(const QString&)>& progress = {});

} // namespace tavrik::database
