#pragma once

#include "database/Installer.h"
#include "platform/db/Connection.h"

#include <QString>
#include <functional>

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
};

#define TAVRIK_DEMO_CAT2(a, b) a##b
#define TAVRIK_DEMO_CAT(a, b) TAVRIK_DEMO_CAT2(a, b)
#define REGISTER_DEMO_STEP(order, name, ...)                                                       \
    static const bool TAVRIK_DEMO_CAT(tavrik_demo_step_, __LINE__) =                               \
        ::tavrik::database::DemoRegistry::add(order, QStringLiteral(name), __VA_ARGS__)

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
