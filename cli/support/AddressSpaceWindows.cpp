#include "support/AddressSpace.h"

namespace cli {

// Windows sets no limit on the address space as RLIMIT_AS does (a job's
// limit counts memory committed, not reserved): threads start as they do.
const TAddressSpaceFit& AddressSpaceFit() {
  static const TAddressSpaceFit fit{8, false};
  return fit;
}

}  // namespace cli
