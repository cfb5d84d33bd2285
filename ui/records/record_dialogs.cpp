/*
 * Fills the two dialog slots with Qt's own save dialog, which waits for an answer, and a message
 * box that returns to the caller at once.
 */
#include "ui/records/record_dialogs.h"

#include <QFileDialog>

#include "ui/window_texts.h"

namespace kt7604::records {

RecordDialogs RecordDialogs::Standard() {
    RecordDialogs d;
    d.chooseSaveFile = [](QWidget* parent, const QString& caption, const QString& suggested,
                          const QString& filter, bool appends) {
        return QFileDialog::getSaveFileName(
            parent, caption, suggested, filter, nullptr,
            appends ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options());
    };
    d.message = [](QWidget* parent, const QString& text, QMessageBox::Icon icon) {
        const QString title = QString::fromUtf8(texts::kAppTitle.data(),
                                                static_cast<qsizetype>(texts::kAppTitle.size()));
        // show() does not wait, so the box must outlive this call: it lives on the heap and
        // deletes itself when closed.
        auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
        // Paths and reasons are shown literally, even where they look like markup.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    return d;
}

}  // namespace kt7604::records
