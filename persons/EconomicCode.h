#pragma once

// The economic-code inquiry of the tax middleware as the person editor asks it. The exchange
// subsystem's middleware client takes this place when it lands; until then the service
// answers that the middleware cannot be reached, so the editor shows a clear text and never
// reads an inquiry as done.

#include <QString>
#include <functional>
#include <memory>

namespace tavrik::persons {

class EconomicCodeService
{
public:
    virtual ~EconomicCodeService() = default;
    // The text to show: the taxpayer's details on success, else an error text.
    virtual QString GetEconomicinformation(const QString& economicCode) = 0;
};

// The program's service (the exchange subsystem installs its client through setFactory).
std::unique_ptr<EconomicCodeService> CreateEconomicCodeService();
void SetEconomicCodeServiceFactory(std::function<std::unique_ptr<EconomicCodeService>()> f);

} // namespace tavrik::persons
