#pragma once
// The eight parameter rows: read one register, write one register (function 6).

#include "window_engine/form.h"

namespace kt7604 {

void ReadParameter(Form& form, int row);   // Click of cmdREAD(row)
void WriteParameter(Form& form, int row);  // Click of cmdSet(row)

}  // namespace kt7604
