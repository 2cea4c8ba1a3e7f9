/*
 * Keeps the request to end the application and puts the process-wide values back to their starting
 * state. The request lives in a flag as well as in Qt's event loop, so code running before the
 * loop starts can still see it through TerminateRequested.
 */
#include "app/AppGlobals.h"

#include <QCoreApplication>

namespace tavrik::app {

namespace {
bool g_terminate = false;
} // namespace

void RequestTerminate()
{
    // QCoreApplication::exit does nothing while no event loop runs; the flag carries the request
    // for that case.
    g_terminate = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

bool TerminateRequested()
{
    return g_terminate;
}

void ResetAppGlobals()
{
    g_terminate = false;
    Installation = TInstallation();
    FormClassWidth = FormClassHeight = 0;
    AppName.clear();
    AppFolder.clear();
    AutoBackFolder.clear();
    TmpFolder.clear();
    TifFolder.clear();
    RepositoryFolder.clear();
    TransferFolder.clear();
    LastManBakupDate = QDateTime();
    for (QString* s :
         {&KPropCaption1, &KPropCaption2, &KPropCaption3, &KPropCaption4, &KPropCaption5})
        s->clear();
    SqlServerVersion = 0;
    ActiveYearFlags = {};
    // Not every start value is zero: this 2 and the "N" of BrLastState repeat the initialisers in
    // the header and must change with them.
    FeatureLevel = 2;
    ReportFolder.clear();
    ActiveYearEditable = false;
    YearBeginDate = YearEndDate = QDateTime();
    DKind.clear();
    DPort.clear();
    BRate = DAddr = 0;
    ActiveUserCode.clear();
    for (QString* s : {&ViAnbar, &ViGuys, &ViBank, &ViSandogh, &ViHazine, &ViDaramad})
        s->clear();
    ServerSHDate.clear();
    ServerDate = QDate();
    ServerTime.clear();
    UseLocalTmpDB = false;
    ActiveShiftId = 0;
    ActiveShiftEndTime.clear();
    ActiveCashierCode.clear();
    ActiveCashCode.clear();
    PosPriceField.clear();
    SerialNu.clear();
    AcceptorID.clear();
    TerminalID.clear();
    BrLastState = QStringLiteral("N");
}

} // namespace tavrik::app
