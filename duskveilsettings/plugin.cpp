// The plug-in's entry: loading the shared object registers its page classes, before the
// Settings app looks for the principal class by name.
#include "duskveilsettings/registration.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    duskveilsettings::registerPageClasses();
    return true;
}();

}  // namespace
