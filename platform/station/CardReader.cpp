/*
 * Routes reader creation through one process-wide factory and falls back to a base TCard that
 * reads nothing.
 */
#include "platform/station/CardReader.h"

namespace tavrik::app {

namespace {
TCard::Factory& factory()
{
    static TCard::Factory f;
    return f;
}
} // namespace

bool TCard::_ReadBlockData(int, const QString&, const QString&, QString& BDataValue,
                           QString& BDataKind)
{
    BDataValue.clear();
    BDataKind.clear();
    return false;
}

std::unique_ptr<TCard> TCard::Create(const QByteArray& DPort, int BRate, int DAddr,
                                     bool& CreateCorrectly)
{
    if (factory())
        return factory()(DPort, BRate, DAddr, CreateCorrectly);
    // Without a factory the caller still gets a non-null object, so it must check the flag, not
    // the pointer.
    CreateCorrectly = false;
    return std::make_unique<TCard>();
}

void TCard::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace tavrik::app
