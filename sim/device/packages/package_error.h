// The one failure of package handling: a package or a device database that cannot be taken as
// it is. Its text is what the user reads, naming the file, member or field at fault.
#pragma once

#include <stdexcept>

namespace sim::packages {

class PackageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace sim::packages
