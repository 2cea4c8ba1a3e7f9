#pragma once

// TFSendFax: the fax window for a report turned into a TIFF image. Sending is not part of this
// system: the line list stays empty and the send button does nothing. Closing the window
// deletes the report images of the temporary folders.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace tavrik::app {

class TFSendFax : public QDialog
{
    Q_OBJECT
public:
    TFSendFax(const QString& tifFolder, const QString& tmpFolder, QWidget* owner = nullptr);

    QString RepName;

    // Deletes every "*.tif" file (no folder) of TifFolder, then of TmpFolder; a file that
    // cannot be deleted shows "قادر به حذف فايل موقت موبرط به گزارشات نيستم" and the others
    // are still deleted.
    void DeleteReportImages();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString m_tifFolder;
    QString m_tmpFolder;
    QComboBox* m_lines;
    QLineEdit* m_number;
    QPlainTextEdit* m_log;
    QProgressBar* m_progress;
    bool m_cleaned = false;
};

} // namespace tavrik::app
