#pragma once

// Process-wide values of the start-up and the data modules. Each is set once by the module
// named beside it and read by the windows of every subsystem afterwards.

#include "platform/station/StationValues.h"

#include <QDateTime>
#include <QFlags>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

namespace tavrik::app {

// The application version and the patch numbers its databases must carry.
inline const QString AppVersion = QStringLiteral("4.0.4.6");
constexpr int AppPatchNumber = 1; // QV_MDB
constexpr int CompanyYearPatchNumber = 315;

// ---- Start-up settings (TFDM0.DoInitial, TFDM0.SetAppKitt) ----

inline int FormClassWidth = 0;
inline int FormClassHeight = 0;
// The application's title (the task bar's name of the program). Kept apart from Qt's display
// name, which the platform would append to every window's own title.
inline QString ApplicationTitle;
inline QString AutoBackFolder;
inline QString TmpFolder;
inline QString TifFolder;
inline QString RepositoryFolder;
inline QString TransferFolder;
inline QDateTime LastManBakupDate;
inline QString KPropCaption1, KPropCaption2, KPropCaption3, KPropCaption4, KPropCaption5;

// ---- Set by TFDM0 ----

inline int SqlServerVersion = 0;
enum ActiveYearFlag : unsigned
{
    Create_Next_Year = 1,
    Trans_Kala = 2,
    Trans_Cheqe = 4,
    Close_TmpAcc = 8,
    Close_PerAcc = 16,
    Trans_Hesab = 32,
};
Q_DECLARE_FLAGS(TActiveYearFlags, ActiveYearFlag)
inline TActiveYearFlags ActiveYearFlags;
inline std::uint8_t FeatureLevel = 2;

// ---- Set by TFDM1 ----

inline QString ReportFolder;
inline bool ActiveYearEditable = false;
inline QDateTime YearBeginDate;
inline QDateTime YearEndDate;
// Card-reader settings, section [Mifare].
inline QString DKind;
inline QString DPort;
inline int BRate = 0;
inline int DAddr = 0;
// The current user code and its visibility lists; nothing in this edition sets them.
inline QString ActiveUserCode;
inline QString ViAnbar, ViGuys, ViBank, ViSandogh, ViHazine, ViDaramad;

// ---- Set by TFDM2 ----

inline QString ServerSHDate; // the server's date as solar text
inline QDate ServerDate;
inline QString ServerTime; // "hh:mm:ss"
inline bool UseLocalTmpDB = false;

// ---- Set by TFDM_POS and the cashier login ----

inline int ActiveShiftId = 0;
inline QString ActiveShiftEndTime; // "hh:mm:ss"
inline QString ActiveCashierCode;
inline QString ActiveCashCode;
inline QString PosPriceField;
// Card-terminal settings, section [IRKish]: SerialNu, AcceptorID, TerminalID (StationValues.h).

// ---- Set by TFDM_Branch ----

inline QString BrLastState = QStringLiteral("N");

// ---- Hooks the window layer installs ----

// The primary screen's size; an invalid size where there is no screen.
inline std::function<QSize()> ScreenSize;

// Ends the application once the start-up code returns to it (Application.Terminate).
void RequestTerminate();
bool TerminateRequested();

// Clears every value above (tests).
void ResetAppGlobals();

} // namespace tavrik::app

Q_DECLARE_OPERATORS_FOR_FLAGS(tavrik::app::TActiveYearFlags)
