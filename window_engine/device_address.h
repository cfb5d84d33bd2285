#pragma once
// The sensor's bus address: the fixed address read and the address change.

#include "window_engine/form.h"

namespace kt7604 {

void ReadAddress(Form& form);    // Click of cmdReadAdd
void ChangeAddress(Form& form);  // Click of cmdChangeID

}  // namespace kt7604
