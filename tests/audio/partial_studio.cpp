// A studio library that stops short: it exports the first five entry points the
// host resolves and none after them.

#define KR_EXPORT extern "C" __attribute__((visibility("default")))

KR_EXPORT int FMOD_Studio_System_Create(void**, unsigned) { return 0; }
KR_EXPORT int FMOD_Studio_System_Initialize(void*, int, unsigned, unsigned, void*) { return 0; }
KR_EXPORT int FMOD_Studio_System_Update(void*) { return 0; }
KR_EXPORT int FMOD_Studio_System_Release(void*) { return 0; }
KR_EXPORT int FMOD_Studio_System_LoadBankFile(void*, const char*, unsigned, void**) { return 0; }
