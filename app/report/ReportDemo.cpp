// Demo data of the reports: the templates the program ships go into RepItem, from where the
// first start writes them into the (empty) report folder.
#include "app/report/ReportDemo.h"

#include "app/report/ReportStore.h"
#include "database/Demo.h"

using tavrik::database::DemoContext;

REGISTER_DEMO_STEP(2900, "reports: the shipped templates", [](DemoContext& c) {
    // Through the year connection (RepItem resolves to the master database there), inside the
    // step's transaction, which writes only the master; group 1 is the one the report designer
    // saves into. A name already stored is left, so a run again after a stop adds the rest.
    tavrik::app::StoreShippedTemplates(c.year, c.coId, 1);
});

namespace tavrik::app {

void registerReportDemo()
{
    static const bool registered = [] {
        TAVRIK_DEMO_STEP_FN(2900)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::app
