#pragma once

// The keyboard behaviour every window shares, installed once on the application:
// - Enter (either key) presses the focused push or tool button, as Space does, before the
//   window's own key handling or any shortcut sees it. Check boxes and radio buttons are left
//   alone: there Enter moves on.
// - When a window closes and leaves no window active (a till without a window manager hands
//   the keyboard to nobody), the window that is left in front gets it: the dialog still open,
//   else the closed window's owner, else the main window.

class QApplication;
class QWidget;

namespace tavrik::ui {

// Calling it again changes nothing.
void InstallSharedKeys(QApplication& app);

// The window that takes the keyboard once `closed` is gone; nullptr when there is none.
QWidget* WindowAfterClose(const QWidget* closed);

} // namespace tavrik::ui
