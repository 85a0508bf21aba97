/*
 * Runs both controllers' staticClass() for the registration it brings about; nothing is kept here.
 */
#include "duskveilsettings/registration.h"

#include "duskveilsettings/DVRootListController.h"
#include "duskveilsettings/MyTweaksController.h"

namespace duskveilsettings {

void registerPageClasses() {
    DVRootListController::staticClass();
    MyTweaksController::staticClass();
}

}  // namespace duskveilsettings
