#pragma once
// The dialogs the record windows open: a file to save to, and a message. Tests replace them,
// as they replace the main window's message box.

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace kt7604::records {

struct RecordDialogs {
    // The file to save to, starting from `suggested`; empty when the operator cancels. A file
    // that `appends` will be added to, so picking one that exists needs no confirmation.
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filter, bool appends)>
        chooseSaveFile;
    // A message in the main window's style (its title, font and icons). It does not block:
    // polling and recording go on while it is shown.
    std::function<void(QWidget* parent, const QString& text, QMessageBox::Icon icon)> message;

    // The standard file dialog and a non-modal message box.
    static RecordDialogs Standard();
};

}  // namespace kt7604::records
