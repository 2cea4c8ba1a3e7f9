/*
 * Installs the factory that builds a card reader on demand: each call creates its own PC/SC
 * backend, loads the sector keys and hands both to a new TCard, which reports through
 * CreateCorrectly.
 */
#include "devices/card/CardReaderSetup.h"

#include "devices/card/PcscMifareReader.h"
#include "devices/card/UMifareCard.h"

namespace tavrik::devices {

void installMifareCardReader()
{
    app::TCard::setFactory([](const QByteArray& DPort, int BRate, int DAddr,
                              bool& CreateCorrectly) -> std::unique_ptr<app::TCard> {
        auto library = std::make_shared<PcscMifareReader>(createPcscLiteApi());
        return std::make_unique<TCard>(std::move(library), DPort, BRate, DAddr,
                                       SectorKeyFile::load(SectorKeyFile::defaultPath()),
                                       CreateCorrectly);
    });
}

} // namespace tavrik::devices
