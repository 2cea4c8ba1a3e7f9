#pragma once

// The plain main window the start-up ends in until the real one (cashier login, actions,
// tiles) is built: the company and fiscal year in a right-to-left frame.

#include <QMainWindow>

class QLabel;

namespace tavrik::app::ui {

class TPlainMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TPlainMainForm(QWidget* parent = nullptr);
    QLabel* LCompany = nullptr;
    QLabel* LYear = nullptr;
};

// Creates the application's main window; the start-up calls this once.
QWidget* CreateMainForm();

} // namespace tavrik::app::ui
