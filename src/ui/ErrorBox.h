#pragma once

#include <functional>
#include <QString>

class QWidget;

// The application title: the program file's name without its folder and without everything
// from its first "." on, every character after the first in lower case.
QString applicationTitle(const QString& programPath);

// The error box's text: the message, with a full stop appended when its last character's code
// lies above that of the full stop ("No MCI device open." but "List index out of bounds (3)").
QString errorBoxText(const QString& message);

// Shows a failure to the user: a modal critical box with one OK button.
using ErrorPresenter = std::function<void(const QString& title, const QString& message)>;

// The presenter the program uses: a QMessageBox owned by the given window.
ErrorPresenter messageBoxPresenter(QWidget* owner);
