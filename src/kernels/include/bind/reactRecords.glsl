#ifndef KR_BIND_REACT_RECORDS
#define KR_BIND_REACT_RECORDS
layout(std430, set = 0, binding = 29) readonly buffer ReactRecordsBuf { uint reactRecords[]; };
#endif
