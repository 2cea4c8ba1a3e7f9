#pragma once

// TFPropertis: the server-connection settings window. Shows facts about this computer, finds
// a server's address, tests that the server answers and writes its name and kind into the
// settings file; the new setting takes effect at the next start.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace tavrik::app {
class TFDM0;
}

namespace tavrik::app::ui {

class TFPropertis : public QDialog
{
    Q_OBJECT
public:
    // `module`: the master-database module whose settings the window shows, FDM0 when none
    // is given (the start-up passes the module it is still constructing).
    explicit TFPropertis(QWidget* parent = nullptr, const TFDM0* module = nullptr);

    QLabel* LPCName = nullptr;
    QLabel* LPCIP = nullptr;
    QLabel* LOs = nullptr;
    QLabel* LInternet = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* Tb_Client = nullptr;
    QLineEdit* Cx_Name = nullptr;
    QPushButton* B_FindIP = nullptr;
    QLineEdit* Cx_IP = nullptr;
    QLineEdit* Cx_Port = nullptr;
    QPushButton* B_Test = nullptr;
    QLineEdit* Cx_ServerName = nullptr;
    QComboBox* Cx_SqlVer = nullptr;
    QComboBox* Cx_Engine = nullptr; // the database engine of this installation
    QListWidget* CxResualt = nullptr;
    QPushButton* B_OpenFolder = nullptr;
    QPushButton* B_TeamViewer = nullptr;
    QPushButton* B_Back = nullptr;
    const TFDM0* Module = nullptr;

    void FindIPClick();
    void TestClick();
    // Writes the server settings; false (and nothing written) without a server name.
    bool SaveSettings();
    void OpenFolderClick();
    void TeamViewerClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
};

} // namespace tavrik::app::ui
