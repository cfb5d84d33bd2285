/*
 * Drives the tool through its real window with mouse and key events and reads the widgets back by
 * name. Files and port mappings have to be prepared before StartTool, because Start() reads the
 * settings and opens the port; clicking, typing, picking and reading need a running tool. Messages
 * are caught in `messages`, which outlives StopTool, so they pile up over restarts until a test
 * clears them. A step that cannot be carried out throws, which GoogleTest reports as a failure of
 * the test.
 */
#include "tests/e2e/tool_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <iterator>

namespace kt7604::testing {
namespace {

// Longer texts are pasted: typing ten thousand keys one by one says nothing more.
constexpr qsizetype kLongestTyped = 64;

// UTF-8, so Chinese message texts compare equal to the literals in the tests.
std::string ToStd(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

void ToolFixture::TearDown() {
    StopTool();
}

void ToolFixture::StopTool() {
    // Resetting an empty pointer does nothing, so TearDown may follow a StopTool made by the test
    // itself.
    tool_.reset();
}

void ToolFixture::WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that could not be opened is caught here too, since the stream then stays in its
    // failed state.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string ToolFixture::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // A marker keeps a missing file apart from an empty one, which gives "", and reads clearly
        // in a failed comparison.
        return "<missing>";
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ToolFixture::MapPort(int n, const std::string& device) {
    // Port 4 becomes KT7604_COM4. The object is kept in env_, so the mapping outlasts this call
    // and also serves a second StartTool.
    env_.push_back(std::make_unique<ScopedEnv>("KT7604_COM" + std::to_string(n), device));
}

void ToolFixture::StartTool() {
    StartTool(SettingsFile());
}

void ToolFixture::StartTool(const std::filesystem::path& settingsFile) {
    // Both members get the same path, so the file read at start-up is also the one a save writes.
    StartTool(SettingsFiles{settingsFile, settingsFile});
}

void ToolFixture::StartTool(const SettingsFiles& settings) {
    // The new tool is built before the assignment destroys an old one, so a restart needs StopTool
    // first, or both exist at once.
    tool_ = std::make_unique<Tool>(settings);
    // Has to be set before Start(), which may already report an error. It records the message and
    // returns, so no dialog waits for a click.
    tool_->window().SetMessagePresenter([this](QWidget*, const QString& text,
                                               QMessageBox::Icon icon, const QString& title,
                                               const QString& detail) {
        messages.push_back({ToStd(text), icon, ToStd(title), ToStd(detail)});
    });
    tool_->Start();
}

void ToolFixture::Click(const QString& button) {
    QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton);
}

void ToolFixture::Type(const QString& box, const QString& text) {
    QLineEdit* edit = window().findChild<QLineEdit*>(box);
    if (edit == nullptr) {
        // The editor inside a combo box is not found under the box's name, so it is fetched from
        // the box itself.
        edit = Find<QComboBox>(box)->lineEdit();
    }
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (text.size() > kLongestTyped) {
        edit->insert(text);  // what a paste does
    } else {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                // A key without a Latin-1 code, as an input method delivers it.
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            }
        }
    }
    // A box that refuses or changes a key would leave the test running on other input than it
    // asked for.
    if (edit->text() != text) {
        throw std::runtime_error("typing into " + box.toStdString() + " left " +
                                 ToStd(edit->text().left(40)));
    }
}

void ToolFixture::Pick(const QString& list, int index) {
    auto* combo = Find<QComboBox>(list);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QModelIndex entry = view->model()->index(index, combo->modelColumn());
    // An entry outside the visible part of the list has no point that can be clicked, so it is
    // scrolled into view before its rectangle is taken.
    view->scrollTo(entry);
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // A click that lands on an entry closes the list; if it is still open, nothing was picked.
    if (combo->view()->isVisible()) {
        throw std::runtime_error("the list " + list.toStdString() + " stayed open");
    }
}

std::string ToolFixture::Text(const QString& box) {
    if (auto* edit = window().findChild<QLineEdit*>(box)) {
        return ToStd(edit->text());
    }
    if (auto* area = window().findChild<QPlainTextEdit*>(box)) {
        return ToStd(area->toPlainText());
    }
    return ToStd(Find<QComboBox>(box)->currentText());
}

std::string ToolFixture::Caption(const QString& label) {
    return ToStd(Find<QLabel>(label)->text());
}

QColor ToolFixture::TextColor(const QString& box) {
    return Find<QLineEdit>(box)->palette().color(QPalette::Text);
}

QString ToolFixture::FrontLamp() {
    QWidget* picture2 = Find("Picture2");
    // childAt gives the topmost visible child at a point, so of lamps lying on the same spot it
    // finds the one in front. geometry() is relative to the parent, which is what childAt expects.
    const QWidget* front = picture2->childAt(Find("imgConnected")->geometry().center());
    return front != nullptr ? front->objectName() : QString();
}

int ToolFixture::SelectedEntry(const QString& list) {
    // -1 when nothing is selected, even while the box shows a text.
    return Find<QComboBox>(list)->currentIndex();
}

std::vector<std::string> ToolFixture::MessageTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& m : messages) {
        texts.push_back(m.text);
    }
    return texts;
}

}  // namespace kt7604::testing
