// The mod family's binding table; its bodies live beside the state they serve.
#include "lua/api_args.h"
#include "lua/api_biome_map.h"
#include "lua/lua_api_tables.h"
#include "lua/magic_numbers.h"
#include "lua/material_lists.h"
#include "lua/mod_files.h"
#include "lua/mod_images.h"
#include "lua/mod_settings.h"
#include "lua/persistent_flags.h"
#include "lua/polymorph_tables.h"
#include "lua/world_free_api.h"

namespace kr {

// Pairs the script-visible names with their bodies for the host's registration. The order of the
// rows carries no meaning within the table, but the spelling does: the string is what a script
// calls, while the body's own name is free to differ, as GameRegisterStatusEffect and
// api_RegisterPerk show. A body takes the host and the Lua state and returns how many results it
// left on the stack.
std::span<const ApiBinding> mod_api() {
    // Several names share one body, so a change to that body reaches all of its rows.
    // RegisterPerk, GameRegisterStatusEffect and RegisterStreamingEvent all run api_RegisterPerk;
    // UnlockItem, SessionNumbersSave, EntitySave and others all run api_nothing; the daily-run,
    // beta, dev-build and intro questions all run lua_push_false. To give one such name a
    // behaviour of its own, write a new body and point its row there, leaving the shared one
    // alone. The array is constant data built at compile time, so it needs no start-up order and
    // no lock.
    static constexpr ApiBinding kBindings[] = {
        {"HasFlagPersistent", api_HasFlagPersistent},
        {"AddFlagPersistent", api_AddFlagPersistent},
        {"RemoveFlagPersistent", api_RemoveFlagPersistent},
        {"UnlockItem", api_nothing},
        {"SessionNumbersGetValue", api_SessionNumbersGetValue},
        {"SessionNumbersSetValue", api_SessionNumbersSetValue},
        {"SessionNumbersSave", api_nothing},
        {"MagicNumbersGetValue", api_MagicNumbersGetValue},
        {"ModMagicNumbersFileAdd", api_ModMagicNumbersFileAdd},
        {"GameGetDateAndTimeUTC", api_GameGetDateAndTimeUTC},
        {"GameGetRealWorldTimeSinceStarted", api_GameGetRealWorldTimeSinceStarted},
        {"GetDailyPracticeRunSeed", api_GetDailyPracticeRunSeed},
        {"GameIsDailyRun", lua_push_false},
        {"GameIsDailyRunOrDailyPracticeRun", lua_push_false},
        {"GameIsBetaBuild", lua_push_false},
        {"DebugGetIsDevBuild", lua_push_false},
        {"GameIsIntroPlaying", lua_push_false},
        {"DebugBiomeMapGetFilename", api_DebugBiomeMapGetFilename},
        {"EntitySave", api_nothing},
        {"DebugEnableTrailerMode", api_nothing},
        {"Debug_SaveTestPlayer", api_nothing},
        {"GameGiveAchievement", api_nothing},
        {"AutosaveDisable", api_nothing},
        {"StringToHerdId", api_StringToHerdId},
        {"HerdIdToString", api_HerdIdToString},
        {"GetHerdRelation", api_GetHerdRelation},
        {"CellFactory_GetAllLiquids", api_CellFactory_GetAllLiquids},
        {"CellFactory_GetAllSands", api_CellFactory_GetAllSands},
        {"CellFactory_GetAllGases", api_CellFactory_GetAllGases},
        {"CellFactory_GetAllFires", api_CellFactory_GetAllFires},
        {"CellFactory_GetAllSolids", api_CellFactory_GetAllSolids},
        {"CellFactory_GetTags", api_CellFactory_GetTags},
        {"CellFactory_HasTag", api_CellFactory_HasTag},
        {"PolymorphTableGet", api_PolymorphTableGet},
        {"PolymorphTableSet", api_PolymorphTableSet},
        {"PolymorphTableAddEntity", api_PolymorphTableAddEntity},
        {"PolymorphTableRemoveEntity", api_PolymorphTableRemoveEntity},
        {"ModIsEnabled", api_ModIsEnabled},
        {"ModGetActiveModIDs", api_ModGetActiveModIDs},
        {"ModGetAPIVersion", api_ModGetAPIVersion},
        {"ModDoesFileExist", api_ModDoesFileExist},
        {"ModSettingGet", api_ModSettingGet},
        {"ModSettingSet", api_ModSettingSet},
        {"ModSettingGetNextValue", api_ModSettingGetNextValue},
        {"ModSettingSetNextValue", api_ModSettingSetNextValue},
        {"ModSettingRemove", api_ModSettingRemove},
        {"ModSettingGetCount", api_ModSettingGetCount},
        {"ModSettingGetAtIndex", api_ModSettingGetAtIndex},
        {"ModLuaFileAppend", api_ModLuaFileAppend},
        {"ModLuaFileGetAppends", api_ModLuaFileGetAppends},
        {"ModLuaFileSetAppends", api_ModLuaFileSetAppends},
        {"ModTextFileGetContent", api_ModTextFileGetContent},
        {"ModTextFileSetContent", api_ModTextFileSetContent},
        {"ModTextFileWhoSetContent", api_ModTextFileWhoSetContent},
        {"ModMaterialFilesGet", api_ModMaterialFilesGet},
        {"ModMaterialsFileAdd", api_ModMaterialsFileAdd},
        {"ModRegisterAudioEventMappings", api_nothing},
        {"ModRegisterMusicBank", api_nothing},
        {"ModImageMakeEditable", api_ModImageMakeEditable},
        {"ModImageIdFromFilename", api_ModImageIdFromFilename},
        {"ModImageGetPixel", api_ModImageGetPixel},
        {"ModImageSetPixel", api_ModImageSetPixel},
        {"ModImageWhoSetContent", api_ModImageWhoSetContent},
        {"ModImageDoesExist", api_ModImageDoesExist},
        {"ModDevGenerateSpriteUVsForDirectory", api_nothing},
        {"BiomeMapSetSize", api_BiomeMapSetSize},
        {"BiomeMapSetPixel", api_BiomeMapSetPixel},
        {"BiomeMapGetPixel", api_BiomeMapGetPixel},
        {"BiomeMapConvertPixelFromUintToInt", api_BiomeMapConvertPixelFromUintToInt},
        {"BiomeMapLoadImage", api_BiomeMapLoadImage},
        {"BiomeMapLoadImageCropped", api_BiomeMapLoadImageCropped},
        {"print_error", api_print_error},
        {"RegisterPerk", api_RegisterPerk},
        {"GameRegisterStatusEffect", api_RegisterPerk},
        {"RegisterStreamingEvent", api_RegisterPerk},
        {"DEBUG_GameReset", api_nothing},
        {"StreamingGetIsConnected", lua_push_false},
        {"StreamingGetConnectedChannelName", api_push_empty_string},
        {"StreamingGetRandomViewerName", api_push_empty_string},
        {"StreamingGetVotingCycleDurationFrames", api_push_zero},
        {"StreamingGetSettingsGhostsNamedAfterViewers", lua_push_false},
        {"StreamingSetCustomPhaseDurations", api_nothing},
        {"StreamingForceNewVoting", api_nothing},
        {"StreamingSetVotingEnabled", api_nothing},
    };
    // The span takes its length from the array, so a new row needs no count to be updated. It
    // stays valid after the return because the array is static; with a plain local array it would
    // dangle.
    return kBindings;
}

}  // namespace kr
