/*
 * Binds the window's signals and the port's receive callback to free handler functions that all
 * work on one shared Form. A signal carries at most a row number; the rest of what a handler needs
 * it reaches through the Form. The load and save handlers also get a settings file path.
 */
#include "app/event_wiring.h"

#include "ui/frm_main.h"
#include "window_engine/data_acquisition.h"
#include "window_engine/device_address.h"
#include "window_engine/device_parameters.h"
#include "window_engine/port_setup.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {

void ConnectHandlers(frmMain& window, Form& form, const SettingsFiles& settings) {
    // The lambdas run long after this call returns, so they capture a pointer to the caller's Form
    // and not the local reference.
    Form* f = &form;
    // The path is copied into the closure, so settings itself may go once this call returns.
    QObject::connect(&window, &frmMain::FormLoad, &window,
                     [f, file = settings.read] { StartUp(*f, file); });
    QObject::connect(&window, &frmMain::Combo1Click, &window, [f] { SelectPort(*f); });
    QObject::connect(&window, &frmMain::cmdComClick, &window,
                     [f, file = settings.save] { SaveSettings(*f, file); });

    QObject::connect(&window, &frmMain::comDoOnceClick, &window, [f] { SingleQuery(*f); });
    QObject::connect(&window, &frmMain::cmdOneMClick, &window, [f] { StartCyclicPolling(*f); });
    QObject::connect(&window, &frmMain::Timer2Tick, &window, [f] { PollTick(*f); });
    QObject::connect(&window, &frmMain::cmdStopOnceClick, &window, [f] { StopPolling(*f); });
    QObject::connect(&window, &frmMain::Command1Click, &window, [f] { ActiveUploadMode(*f); });

    QObject::connect(&window, &frmMain::cmdREADClick, &window,
                     [f](int row) { ReadParameter(*f, row); });
    QObject::connect(&window, &frmMain::cmdSetClick, &window,
                     [f](int row) { WriteParameter(*f, row); });

    QObject::connect(&window, &frmMain::cmdReadAddClick, &window, [f] { ReadAddress(*f); });
    QObject::connect(&window, &frmMain::cmdChangeIDClick, &window, [f] { ChangeAddress(*f); });

    form.MSComm1.SetOnComm([f] { OnComm(*f); });
}

}  // namespace kt7604
