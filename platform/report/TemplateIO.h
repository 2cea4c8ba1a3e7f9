#pragma once

// Template files: XML of our own under the names the windows ask for ("Factor_S.fr3").
//
//   <TavrikReport version="1" name="CloseCashDetail">
//     <Variable name="ShiftID" value=""/>
//     <DataSet name="Shift">
//       <Sql>SELECT ... WHERE PSh_HID = :ShiftID</Sql>
//       <Param name="ShiftID" expression="ShiftID"/>
//     </DataSet>
//     <Page name="Page1" width="794" height="1123" ...>
//       <Band type="MasterData" name="MasterData1" dataSet="Shift" height="20">
//         <Memo name="Memo1" left="0" top="0" width="200" height="20"
//         text="[Shift.&quot;Acc_Name&quot;]"/>
//       </Band>
//     </Page>
//   </TavrikReport>
//
// Every element and attribute is known to the reader; anything else, a query that could write,
// an expression that does not compile or a name that does not exist refuses the whole file.

#include "platform/report/ReportError.h"
#include "platform/report/ReportModel.h"

#include <QByteArray>
#include <QString>

namespace tavrik::report {

// Reads a template; throws ReportError whose message names the file (and the line).
Report readTemplate(const QString& fileName);
Report readTemplateData(const QByteArray& data, const QString& fileNameForMessages);

QByteArray writeTemplateData(const Report& report);
// Writes the file whole or not at all; throws ReportError.
void writeTemplate(const Report& report, const QString& fileName);

// The files the reader refuses before parsing.
constexpr qint64 kMaxTemplateBytes = 64LL * 1024 * 1024;

} // namespace tavrik::report
