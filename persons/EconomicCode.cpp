/*
 * Hands out the economic-code service of the installed factory or, when none is set or it returns
 * null, one that answers each inquiry with a no-connection text.
 */
#include "persons/EconomicCode.h"

namespace tavrik::persons {

namespace {

class NoMiddleware : public EconomicCodeService
{
public:
    QString GetEconomicinformation(const QString&) override
    {
        return QStringLiteral("خطای عدم ارتباط\r\nسامانه واسط مالیاتی در این نسخه در دسترس نیست");
    }
};

// Built on first use, so a factory can be set even during static initialisation of another unit.
std::function<std::unique_ptr<EconomicCodeService>()>& factory()
{
    static std::function<std::unique_ptr<EconomicCodeService>()> f;
    return f;
}

} // namespace

std::unique_ptr<EconomicCodeService> CreateEconomicCodeService()
{
    if (factory())
        if (auto s = factory()())
            return s;
    return std::make_unique<NoMiddleware>();
}

void SetEconomicCodeServiceFactory(std::function<std::unique_ptr<EconomicCodeService>()> f)
{
    factory() = std::move(f);
}

} // namespace tavrik::persons
