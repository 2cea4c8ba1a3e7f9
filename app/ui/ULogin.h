#pragma once

// TFLogin: the cashier login window, opened once, modally, by the main window's first
// activation. A successful login closes it with result OK; every other ending ends the
// application.

#include "app/Login.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrik::app {

class TFLogin : public QDialog
{
    Q_OBJECT
public:
    // On the company-year connection of FDM1 unless one is given.
    explicit TFLogin(QWidget* parent = nullptr, db::Connection* connection = nullptr);
    ~TFLogin() override;

    QStackedWidget* PageControl = nullptr;
    QWidget* Tb_Login = nullptr;
    QLineEdit* E_Name_Karbar = nullptr;
    QLineEdit* E_Pass_Karbar = nullptr;
    QPushButton* B_Vorod = nullptr;
    QPushButton* B_KHoroj = nullptr;

    TCashierLogin& logic() { return *m_login; }

public Q_SLOTS:
    void B_VorodClick();
    void B_KHorojClick();
    // Escape, or the window closed with the cancel result: the application ends as well.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endApplication();
    void toggleKeypad();
    void typeKey(const QString& key);

    std::unique_ptr<TCashierLogin> m_login;
    QWidget* m_keypad = nullptr;
    QLineEdit* m_lastBox = nullptr;
    bool m_ending = false;
};

} // namespace tavrik::app
