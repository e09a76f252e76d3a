#ifndef KR_EDITS_RECORD_GLSL
#define KR_EDITS_RECORD_GLSL
// The cell-edit queue (binding 27): a 4-word header whose word 0 is the
// record count, then records of eight floats; gpu/edits_record.h holds the
// same layout for the host.
const uint kEditsHeaderWords = 4u;
const uint kEditsRecordWords = 8u;
const uint kEditsMaxRecords = 256u;
// Float lanes of a record.
const uint kEditX = 0u;
const uint kEditY = 1u;
const uint kEditRadius = 2u;
const uint kEditModeA = 3u;
const uint kEditMode = 4u;
const uint kEditMaterial = 5u;
const uint kEditRate = 6u;
const uint kEditModeB = 7u;
#endif
