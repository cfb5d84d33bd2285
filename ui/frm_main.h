#pragma once
// frmMain, the tool's one window: every frame and control, built from the layout table
// (window_layout.h), and the WindowControls view through which the handlers read and write
// them. The window's events come out as signals, one per event; the application connects them
// to the handlers. Every widget carries its control name as objectName ("txtValue(2)",
// "cmdREAD(5)", "Frame10"), and the polling timer is the QTimer child named "Timer2".

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "window_engine/window_controls.h"

class QPushButton;

namespace kt7604 {

namespace layout {
struct ControlRow;
}

class frmMain : public QWidget, public WindowControls {
    Q_OBJECT

public:
    // Shows one modal message box and returns when the operator has closed it. `detail` is a
    // line shown under the text, empty for none.
    using MessagePresenter =
        std::function<void(QWidget* parent, const QString& text, QMessageBox::Icon icon,
                           const QString& title, const QString& detail)>;
    // The line to show under a message's text, from what the tool knows beside the window
    // (who holds the port that would not open); empty for none.
    using MessageDetail = std::function<std::string(std::string_view text)>;

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Raises the Load event (signal FormLoad). The application calls it once, before show().
    void Load();

    // Writes what the window shows now as a PNG file; false when the file cannot be written.
    bool SaveScreenshot(const QString& path);

    // Replaces the message box (tests show none); an empty presenter restores the real box.
    void SetMessagePresenter(MessagePresenter presenter);
    void SetMessageDetail(MessageDetail detail) { detail_ = std::move(detail); }

    // The scale of the layout: the screen's logical dots per inch over 96.
    double Scale() const { return scale_; }

    // WindowControls.
    TextBox& txtStationID() override;
    TextBox& txtFunID() override;
    TextBox& txtStartID() override;
    TextBox& txtDataLength() override;
    TextBox& txtTimerSet() override;
    TextBox& txtCommand() override;
    TextBox& txtState() override;
    TextBox& txtValue(int index) override;
    TextBox& txtsetValue(int index) override;
    TextBox& txtSetID(int index) override;
    Label& lblCounter() override;
    Label& lblErrCounter() override;
    ListBox& Combo1() override;
    ListBox& Combo2() override;
    Timer& Timer2() override;
    void SetPictureShowVisible(bool visible) override;
    void ShowLamp(Lamp lamp) override;
    // While a box is open, Timer2's ticks are dropped (polling resumes with the first tick
    // after it closes), and a further MsgBox returns at once without showing anything.
    void MsgBox(std::string_view text, MsgIcon icon = MsgIcon::None,
                std::string_view title = {}) override;

signals:
    void FormLoad();
    void comDoOnceClick();
    void cmdOneMClick();
    void cmdStopOnceClick();
    void Command1Click();
    void cmdReadAddClick();
    void cmdChangeIDClick();
    void cmdComClick();
    // The operator picked an entry of Combo1, or SetListIndex selected one: emitted at once,
    // nested inside SetListIndex.
    void Combo1Click();
    void cmdREADClick(int index);
    void cmdSetClick(int index);
    void Timer2Tick();

private:
    struct Controls;

    void Build();
    // Makes the widget of a row reachable: by the handlers, or as the source of its events.
    void Attach(const layout::ControlRow& row, QWidget* widget);
    void ConnectButton(const QString& name, int index, QPushButton* button);
    void OnTimer2();

    double scale_ = 1.0;
    std::unique_ptr<Controls> controls_;
    MessagePresenter presenter_;
    MessageDetail detail_;
    bool messageBoxOpen_ = false;
};

}  // namespace kt7604
