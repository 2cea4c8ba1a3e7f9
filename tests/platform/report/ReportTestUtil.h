#pragma once

// Helpers of the report tests: templates from inline XML, outside tools as oracles.

#include "platform/report/TemplateIO.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tavrik::test {

// A template from XML text (the <TavrikReport> root is added around it).
inline report::Report reportFromXml(const QString& body,
                                    const QString& name = QStringLiteral("test.fr3"))
{
    const QString xml = QStringLiteral("<TavrikReport version=\"1\" name=\"Test\">\n") + body +
                        QStringLiteral("\n</TavrikReport>\n");
    return report::readTemplateData(xml.toUtf8(), name);
}

// Runs an outside program; answers its standard output, or fails the test.
inline QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    else if (p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as pdftotext reads it, Arabic presentation forms folded back (NFKC).
inline QString pdfText(const QString& pdf)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

} // namespace tavrik::test
