#pragma once
// Measurement polling: single query, cyclic polling on Timer2, stop, active-upload mode.
// Each reads its inputs from the window's controls and writes its results into them.

#include "window_engine/form.h"

namespace kt7604 {

void SingleQuery(Form& form);         // Click of comDoOnce
void StartCyclicPolling(Form& form);  // Click of cmdOneM
void PollTick(Form& form);            // tick of Timer2
void StopPolling(Form& form);         // Click of cmdStopOnce
void ActiveUploadMode(Form& form);    // Click of Command1

}  // namespace kt7604
