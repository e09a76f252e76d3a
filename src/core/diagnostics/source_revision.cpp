/*
 * Gives the revision as a C string taken from KR_SOURCE_REVISION.
 */
#include "core/diagnostics/source_revision.h"

namespace kr {

const char* source_revision() { return KR_SOURCE_REVISION; }

}  // namespace kr
