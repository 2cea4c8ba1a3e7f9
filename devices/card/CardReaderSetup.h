#pragma once

namespace tavrik::devices {

// Makes the company-year module's reader (app::TCard::Create) this subsystem's TCard on the
// PC/SC contactless reader, with the sector keys of SectorKeyFile::defaultPath(). Called once
// by main before the data modules start.
void installMifareCardReader();

} // namespace tavrik::devices
