/*
 * Compares two sweep attachments, trying the cheap pointer test before the samples.
 */
#include "model/sweep.h"

namespace vespad {

bool operator==(const AttachedSweep& a, const AttachedSweep& b) {
  if (a.samples && b.samples)
    return a.samples == b.samples ||
           (a.samples->format == b.samples->format && a.samples->samples == b.samples->samples);
  // Past this line neither side has samples.
  if (a.samples || b.samples) return false;
  return a.missing() == b.missing() && a.absent() == b.absent();
}

}  // namespace vespad
