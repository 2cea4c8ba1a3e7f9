/*
 * Builds the fax window in code and clears report images when it closes. The constructor lays out
 * the grid, keeps the widgets as members and wires the cancel button to reject(). Closing with a
 * result goes through done(), which runs DeleteReportImages() once over both folders and then lets
 * QDialog finish.
 */
#include "app/report/ui/USendFax.h"

#include "app/report/ReportTexts.h"
#include "common/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tavrik::app {

TFSendFax::TFSendFax(const QString& tifFolder, const QString& tmpFolder, QWidget* owner)
    : QDialog(owner), m_tifFolder(tifFolder), m_tmpFolder(tmpFolder)
{
    setObjectName(QStringLiteral("FSendFax"));
    setWindowTitle(ReportTexts::FaxCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(ReportTexts::FaxLine, this), 0, 0);
    m_lines = new QComboBox(this);
    m_lines->setObjectName(QStringLiteral("cbLines"));
    g->addWidget(m_lines, 0, 1);
    g->addWidget(new QLabel(ReportTexts::FaxNumber, this), 1, 0);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("edFaxNumber"));
    m_number->setLayoutDirection(Qt::LeftToRight);
    g->addWidget(m_number, 1, 1);
    auto* send = new QPushButton(ReportTexts::FaxSend, this);
    send->setObjectName(QStringLiteral("btnSendFax"));
    // A push button in a QDialog is auto-default unless told otherwise. Enter would then also
    // press it through the dialog, on top of the returnPressed connection below.
    send->setAutoDefault(false);
    g->addWidget(send, 2, 1);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("mmLog"));
    m_log->setReadOnly(true);
    g->addWidget(m_log, 3, 0, 1, 2);
    g->addWidget(new QLabel(ReportTexts::FaxStatus, this), 4, 0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbStatus"));
    m_progress->hide();
    g->addWidget(m_progress, 4, 1);
    auto* cancel = new QPushButton(ReportTexts::FaxCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    g->addWidget(cancel, 5, 1);
    // Enter in the number acts as the send button, which sends nothing here.
    connect(m_number, &QLineEdit::returnPressed, send, &QPushButton::click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFSendFax::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_number->setFocus();
}

void TFSendFax::DeleteReportImages()
{
    for (const QString& folder : {m_tifFolder, m_tmpFolder}) {
        // QDir takes an empty path as the current directory, so without this test the .tif files
        // there would be deleted.
        if (folder.isEmpty())
            continue;
        QDir dir(folder);
        // Name filters match regardless of case: "*.Tif", "*.tif" and "*.TIF" alike.
        const QStringList all =
            dir.entryList({QStringLiteral("*.tif")}, QDir::Files | QDir::Hidden);
        for (const QString& f : all) {
            if (!QFile::remove(dir.filePath(f)))
                ShowInfoMessage(ReportTexts::FaxCannotDelete);
        }
    }
}

void TFSendFax::done(int r)
{
    // The flag is set before the deletion, so a second done() goes straight to closing. It is not
    // reset: a window shown again and closed again deletes nothing more.
    if (!m_cleaned) {
        m_cleaned = true;
        DeleteReportImages();
    }
    QDialog::done(r);
}

} // namespace tavrik::app
