/*
 * Sets QT_NO_GLIB to 1 unless the variable exists, even with an empty value.
 */
#include "app/program_environment.h"

#include <QByteArray>
#include <QtGlobal>

namespace kt7604 {

void PrepareProgramEnvironment() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
}

}  // namespace kt7604
