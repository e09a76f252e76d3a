#include "lua/api_registry.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <lua.hpp>

#include "lua/api_biome_map.h"
#include "lua/api_bodies.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {

namespace {

// A null body is a name whose family has not built it yet: the stub (or
// nothing, for names outside the stub table) stays bound.
constexpr ApiRow kApiRows[] = {
    // Core family, in binding order.
    {"dofile", ApiFamily::Core, true, api_dofile},
    {"dofile_once", ApiFamily::Core, true, api_dofile_once},
    {"dofile_always", ApiFamily::Core, false, api_dofile},
    {"print", ApiFamily::Core, false, api_print},
    {"SetRandomSeed", ApiFamily::Core, true, api_SetRandomSeed},
    {"SetWorldSeed", ApiFamily::Core, true, api_SetWorldSeed},
    {"GetWorldSeed", ApiFamily::Core, false, api_GetWorldSeed},
    {"Random", ApiFamily::Core, true, api_Random},
    {"Randomf", ApiFamily::Core, true, api_Randomf},
    {"ProceduralRandom", ApiFamily::Core, true, api_ProceduralRandom},
    {"ProceduralRandomf", ApiFamily::Core, true, api_ProceduralRandomf},
    {"ProceduralRandomi", ApiFamily::Core, true, api_ProceduralRandomi},
    {"RandomDistribution", ApiFamily::Core, true, api_RandomDistribution},
    {"RandomDistributionf", ApiFamily::Core, true, api_RandomDistributionf},
    {"GetRandomAction", ApiFamily::Core, true, api_GetRandomAction},
    {"GetRandomActionWithType", ApiFamily::Core, true, api_GetRandomActionWithType},
    {"RegisterSpawnFunction", ApiFamily::Core, true, api_RegisterSpawnFunction},
    {"LoadPixelScene", ApiFamily::Core, true, api_LoadPixelScene},
    {"LoadBackgroundSprite", ApiFamily::Core, true, api_LoadBackgroundSprite},
    {"GameHasFlagRun", ApiFamily::Core, true, api_GameHasFlagRun},
    {"GameAddFlagRun", ApiFamily::Core, true, api_GameAddFlagRun},
    {"GameRemoveFlagRun", ApiFamily::Core, true, api_GameRemoveFlagRun},
    {"GameIsModeFullyDeterministic", ApiFamily::Core, true, api_constant_false},
    {"StatsGetValue", ApiFamily::Core, true, api_StatsGetValue},
    {"StatsBiomeGetValue", ApiFamily::Core, true, api_StatsBiomeGetValue},
    {"StatsResetBiome", ApiFamily::Core, false, api_StatsResetBiome},
    {"GlobalsGetValue", ApiFamily::Core, true, api_GlobalsGetValue},
    {"GlobalsSetValue", ApiFamily::Core, true, api_GlobalsSetValue},
    {"GameGetIsGamepadConnected", ApiFamily::Core, true, api_constant_false},
    {"BiomeMapGetSize", ApiFamily::Core, true, api_BiomeMapGetSize},
    {"BiomeMapGetVerticalPositionInsideBiome", ApiFamily::Core, true, api_BiomeMapGetVerticalPositionInsideBiome},
    {"GetParallelWorldPosition", ApiFamily::Core, true, api_GetParallelWorldPosition},
    {"RaytracePlatforms", ApiFamily::Core, true, api_Raytrace},
    {"RaytraceSurfaces", ApiFamily::Core, true, api_Raytrace},
    {"Raytrace", ApiFamily::Core, true, api_Raytrace},
    {"GameGetDateAndTimeLocal", ApiFamily::Core, true, api_GameGetDateAndTimeLocal},
    {"CellFactory_GetType", ApiFamily::Core, true, api_CellFactory_GetType},
    {"CellFactory_GetName", ApiFamily::Core, true, api_CellFactory_GetName},
    {"CellFactory_GetUIName", ApiFamily::Core, true, api_CellFactory_GetUIName},
    // Entity family, in binding order.
    {"EntityLoad", ApiFamily::Entity, true, nullptr},
    {"EntityLoadCameraBound", ApiFamily::Entity, true, nullptr},
    {"EntityLoadEndGameItem", ApiFamily::Entity, true, nullptr},
    {"GameGetVelocityCompVelocity", ApiFamily::Entity, true, nullptr},
    {"PhysicsApplyForceOnArea", ApiFamily::Entity, true, nullptr},
    {"EntityKill", ApiFamily::Entity, true, nullptr},
    {"PhysicsBody2InitFromComponents", ApiFamily::Entity, true, nullptr},
    {"EntityGetIsAlive", ApiFamily::Entity, true, nullptr},
    {"EntityGetTransform", ApiFamily::Entity, true, nullptr},
    {"EntitySetTransform", ApiFamily::Entity, true, nullptr},
    {"EntityApplyTransform", ApiFamily::Entity, true, nullptr},
    {"EntityGetName", ApiFamily::Entity, true, nullptr},
    {"EntitySetName", ApiFamily::Entity, true, nullptr},
    {"EntityGetFilename", ApiFamily::Entity, true, nullptr},
    {"EntityHasTag", ApiFamily::Entity, true, nullptr},
    {"EntityAddTag", ApiFamily::Entity, true, nullptr},
    {"EntityRemoveTag", ApiFamily::Entity, true, nullptr},
    {"EntityGetTags", ApiFamily::Entity, true, nullptr},
    {"EntityGetWithTag", ApiFamily::Entity, true, nullptr},
    {"EntityGetInRadiusWithTag", ApiFamily::Entity, true, nullptr},
    {"EntityGetInRadius", ApiFamily::Entity, true, nullptr},
    {"EntityGetClosestWithTag", ApiFamily::Entity, true, nullptr},
    {"EntityGetParent", ApiFamily::Entity, true, nullptr},
    {"EntityGetRootEntity", ApiFamily::Entity, true, nullptr},
    {"EntityGetAllChildren", ApiFamily::Entity, true, nullptr},
    {"EntityGetFirstComponent", ApiFamily::Entity, true, nullptr},
    {"EntityGetFirstComponentIncludingDisabled", ApiFamily::Entity, true, nullptr},
    {"EntityGetComponent", ApiFamily::Entity, true, nullptr},
    {"EntityGetComponentIncludingDisabled", ApiFamily::Entity, true, nullptr},
    {"EntityAddComponent", ApiFamily::Entity, true, nullptr},
    {"EntityAddComponent2", ApiFamily::Entity, true, nullptr},
    {"EntityRemoveComponent", ApiFamily::Entity, true, nullptr},
    {"EntitySetComponentIsEnabled", ApiFamily::Entity, true, nullptr},
    {"ComponentGetIsEnabled", ApiFamily::Entity, true, nullptr},
    {"ComponentGetTypeName", ApiFamily::Entity, true, nullptr},
    {"ComponentGetEntity", ApiFamily::Entity, true, nullptr},
    {"ComponentHasTag", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValue", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValue2", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValueInt", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValueFloat", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValueBool", ApiFamily::Entity, true, nullptr},
    {"ComponentSetValue", ApiFamily::Entity, true, nullptr},
    {"ComponentSetValue2", ApiFamily::Entity, true, nullptr},
    {"ComponentObjectGetValue", ApiFamily::Entity, true, nullptr},
    {"ComponentObjectGetValue2", ApiFamily::Entity, true, nullptr},
    {"ComponentObjectSetValue", ApiFamily::Entity, true, nullptr},
    {"ComponentObjectSetValue2", ApiFamily::Entity, true, nullptr},
    {"AddGunAction", ApiFamily::Entity, false, nullptr},
    {"AddGunActionPermanent", ApiFamily::Entity, false, nullptr},
    {"EntityAddChild", ApiFamily::Entity, true, nullptr},
    {"IsPlayer", ApiFamily::Entity, true, nullptr},
    {"GameGetPotionColorUint", ApiFamily::Entity, true, nullptr},
    {"CreateItemActionEntity", ApiFamily::Entity, true, nullptr},
    {"AddMaterialInventoryMaterial", ApiFamily::Entity, true, nullptr},
    {"GetMaterialInventoryMainMaterial", ApiFamily::Entity, true, nullptr},
    {"StatsGlobalGetValue", ApiFamily::Entity, true, nullptr},
    {"PhysicsApplyForce", ApiFamily::Entity, true, nullptr},
    {"GameVecToPhysicsVec", ApiFamily::Entity, true, nullptr},
    {"EntitySetComponentsWithTagEnabled", ApiFamily::Entity, true, nullptr},
    {"ComponentSetValueVector2", ApiFamily::Entity, true, nullptr},
    {"ComponentGetValueVector2", ApiFamily::Entity, true, nullptr},
    {"GetUpdatedEntityID", ApiFamily::Entity, true, nullptr},
    {"GetUpdatedComponentID", ApiFamily::Entity, true, nullptr},
    {"GameGetFrameNum", ApiFamily::Entity, true, nullptr},
    {"GameGetWorldStateEntity", ApiFamily::Entity, true, nullptr},
    {"BiomeMapGetName", ApiFamily::Entity, true, nullptr},
    {"GameShootProjectile", ApiFamily::Entity, true, nullptr},
    {"GetGameEffectLoadTo", ApiFamily::Entity, true, nullptr},
    {"LoadGameEffectEntityTo", ApiFamily::Entity, true, nullptr},
    {"GameGetGameEffect", ApiFamily::Entity, true, nullptr},
    {"GamePrint", ApiFamily::Entity, true, nullptr},
    {"GamePlaySound", ApiFamily::Entity, true, nullptr},
    {"PhysicsRemoveJoints", ApiFamily::Entity, true, nullptr},
    {"GameScreenshake", ApiFamily::Entity, true, nullptr},
    {"ConvertMaterialEverywhere", ApiFamily::Entity, true, nullptr},
    {"GameEntityPlaySound", ApiFamily::Entity, true, nullptr},
    {"GameEntityPlaySoundLoop", ApiFamily::Entity, true, nullptr},
    {"EntityInflictDamage", ApiFamily::Entity, true, nullptr},
    {"GamePrintImportant", ApiFamily::Entity, true, nullptr},
    {"EntityGetFirstHitboxCenter", ApiFamily::Entity, true, nullptr},
    {"EntityGetAllComponents", ApiFamily::Entity, true, nullptr},
    {"GameRegenItemActionsInPlayer", ApiFamily::Entity, true, nullptr},
    {"PhysicsGetComponentVelocity", ApiFamily::Entity, true, nullptr},
    {"EntityRemoveFromParent", ApiFamily::Entity, true, nullptr},
    {"GameGetCameraBounds", ApiFamily::Entity, true, nullptr},
    {"GameGetCameraPos", ApiFamily::Entity, true, nullptr},
    {"EntityCreateNew", ApiFamily::Entity, true, nullptr},
    {"ComponentAddTag", ApiFamily::Entity, true, nullptr},
    {"EntityGetHerdRelation", ApiFamily::Entity, true, nullptr},
    {"EntityGetWandCapacity", ApiFamily::Entity, true, nullptr},
    {"GameGetIsTrailerModeEnabled", ApiFamily::Entity, true, nullptr},
    {"EntityLoadToEntity", ApiFamily::Entity, true, nullptr},
    {"ComponentGetMetaCustom", ApiFamily::Entity, true, nullptr},
    {"ComponentSetMetaCustom", ApiFamily::Entity, true, nullptr},
    {"GameGetGameEffectCount", ApiFamily::Entity, true, nullptr},
    {"GameTextGet", ApiFamily::Entity, true, nullptr},
    {"GameTextGetTranslatedOrNot", ApiFamily::Entity, true, nullptr},
    // Mod family, in binding order.
    {"HasFlagPersistent", ApiFamily::Mod, true, nullptr},
    {"AddFlagPersistent", ApiFamily::Mod, true, nullptr},
    {"RemoveFlagPersistent", ApiFamily::Mod, true, nullptr},
    {"UnlockItem", ApiFamily::Mod, true, nullptr},
    {"SessionNumbersGetValue", ApiFamily::Mod, true, nullptr},
    {"SessionNumbersSetValue", ApiFamily::Mod, true, nullptr},
    {"SessionNumbersSave", ApiFamily::Mod, true, nullptr},
    {"MagicNumbersGetValue", ApiFamily::Mod, true, nullptr},
    {"ModMagicNumbersFileAdd", ApiFamily::Mod, true, nullptr},
    {"GameGetDateAndTimeUTC", ApiFamily::Mod, true, nullptr},
    {"GameGetRealWorldTimeSinceStarted", ApiFamily::Mod, true, nullptr},
    {"GetDailyPracticeRunSeed", ApiFamily::Mod, true, nullptr},
    {"GameIsDailyRun", ApiFamily::Mod, true, nullptr},
    {"GameIsDailyRunOrDailyPracticeRun", ApiFamily::Mod, true, nullptr},
    {"GameIsBetaBuild", ApiFamily::Mod, true, nullptr},
    {"DebugGetIsDevBuild", ApiFamily::Mod, true, nullptr},
    {"GameIsIntroPlaying", ApiFamily::Mod, true, nullptr},
    {"DebugBiomeMapGetFilename", ApiFamily::Mod, true, nullptr},
    {"EntitySave", ApiFamily::Mod, true, nullptr},
    {"DebugEnableTrailerMode", ApiFamily::Mod, true, nullptr},
    {"Debug_SaveTestPlayer", ApiFamily::Mod, true, nullptr},
    {"GameGiveAchievement", ApiFamily::Mod, true, nullptr},
    {"AutosaveDisable", ApiFamily::Mod, true, nullptr},
    {"StringToHerdId", ApiFamily::Mod, true, nullptr},
    {"HerdIdToString", ApiFamily::Mod, true, nullptr},
    {"GetHerdRelation", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetAllLiquids", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetAllSands", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetAllGases", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetAllFires", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetAllSolids", ApiFamily::Mod, true, nullptr},
    {"CellFactory_GetTags", ApiFamily::Mod, true, nullptr},
    {"CellFactory_HasTag", ApiFamily::Mod, true, nullptr},
    {"PolymorphTableGet", ApiFamily::Mod, true, nullptr},
    {"PolymorphTableSet", ApiFamily::Mod, true, nullptr},
    {"PolymorphTableAddEntity", ApiFamily::Mod, true, nullptr},
    {"PolymorphTableRemoveEntity", ApiFamily::Mod, true, nullptr},
    {"ModIsEnabled", ApiFamily::Mod, true, nullptr},
    {"ModGetActiveModIDs", ApiFamily::Mod, true, nullptr},
    {"ModGetAPIVersion", ApiFamily::Mod, true, nullptr},
    {"ModDoesFileExist", ApiFamily::Mod, true, nullptr},
    {"ModSettingGet", ApiFamily::Mod, true, nullptr},
    {"ModSettingSet", ApiFamily::Mod, true, nullptr},
    {"ModSettingGetNextValue", ApiFamily::Mod, true, nullptr},
    {"ModSettingSetNextValue", ApiFamily::Mod, true, nullptr},
    {"ModSettingRemove", ApiFamily::Mod, true, nullptr},
    {"ModSettingGetCount", ApiFamily::Mod, true, nullptr},
    {"ModSettingGetAtIndex", ApiFamily::Mod, true, nullptr},
    {"ModLuaFileAppend", ApiFamily::Mod, true, nullptr},
    {"ModLuaFileGetAppends", ApiFamily::Mod, true, nullptr},
    {"ModLuaFileSetAppends", ApiFamily::Mod, true, nullptr},
    {"ModTextFileGetContent", ApiFamily::Mod, true, nullptr},
    {"ModTextFileSetContent", ApiFamily::Mod, true, nullptr},
    {"ModTextFileWhoSetContent", ApiFamily::Mod, true, nullptr},
    {"ModMaterialFilesGet", ApiFamily::Mod, true, nullptr},
    {"ModMaterialsFileAdd", ApiFamily::Mod, true, nullptr},
    {"ModRegisterAudioEventMappings", ApiFamily::Mod, true, nullptr},
    {"ModRegisterMusicBank", ApiFamily::Mod, true, nullptr},
    {"ModImageMakeEditable", ApiFamily::Mod, true, nullptr},
    {"ModImageIdFromFilename", ApiFamily::Mod, true, nullptr},
    {"ModImageGetPixel", ApiFamily::Mod, true, nullptr},
    {"ModImageSetPixel", ApiFamily::Mod, true, nullptr},
    {"ModImageWhoSetContent", ApiFamily::Mod, true, nullptr},
    {"ModImageDoesExist", ApiFamily::Mod, true, nullptr},
    {"ModDevGenerateSpriteUVsForDirectory", ApiFamily::Mod, true, nullptr},
    {"BiomeMapSetSize", ApiFamily::Mod, true, api_BiomeMapSetSize},
    {"BiomeMapSetPixel", ApiFamily::Mod, true, api_BiomeMapSetPixel},
    {"BiomeMapGetPixel", ApiFamily::Mod, true, api_BiomeMapGetPixel},
    {"BiomeMapConvertPixelFromUintToInt", ApiFamily::Mod, true, api_BiomeMapConvertPixelFromUintToInt},
    {"BiomeMapLoadImage", ApiFamily::Mod, true, api_BiomeMapLoadImage},
    {"BiomeMapLoadImageCropped", ApiFamily::Mod, true, api_BiomeMapLoadImageCropped},
    {"print_error", ApiFamily::Mod, false, nullptr},
    {"RegisterPerk", ApiFamily::Mod, false, nullptr},
    {"GameRegisterStatusEffect", ApiFamily::Mod, false, nullptr},
    {"RegisterStreamingEvent", ApiFamily::Mod, false, nullptr},
    {"DEBUG_GameReset", ApiFamily::Mod, false, nullptr},
    {"StreamingGetIsConnected", ApiFamily::Mod, true, nullptr},
    {"StreamingGetConnectedChannelName", ApiFamily::Mod, true, nullptr},
    {"StreamingGetRandomViewerName", ApiFamily::Mod, true, nullptr},
    {"StreamingGetVotingCycleDurationFrames", ApiFamily::Mod, true, nullptr},
    {"StreamingGetSettingsGhostsNamedAfterViewers", ApiFamily::Mod, true, nullptr},
    {"StreamingSetCustomPhaseDurations", ApiFamily::Mod, true, nullptr},
    {"StreamingForceNewVoting", ApiFamily::Mod, true, nullptr},
    {"StreamingSetVotingEnabled", ApiFamily::Mod, true, nullptr},
    // Game family, in binding order.
    {"EntityGetClosest", ApiFamily::Game, true, nullptr},
    {"EntityGetWithName", ApiFamily::Game, true, nullptr},
    {"EntitiesGetMaxID", ApiFamily::Game, true, nullptr},
    {"IsInvisible", ApiFamily::Game, true, nullptr},
    {"EntityGetHerdRelationSafe", ApiFamily::Game, true, nullptr},
    {"GenomeSetHerdId", ApiFamily::Game, true, nullptr},
    {"EntityGetHotspot", ApiFamily::Game, true, nullptr},
    {"EntityGetClosestWormAttractor", ApiFamily::Game, true, nullptr},
    {"EntityGetClosestWormDetractor", ApiFamily::Game, true, nullptr},
    {"ComponentSetValueValueRange", ApiFamily::Game, true, nullptr},
    {"ComponentSetValueValueRangeInt", ApiFamily::Game, true, nullptr},
    {"ComponentRemoveTag", ApiFamily::Game, true, nullptr},
    {"ComponentGetTags", ApiFamily::Game, true, nullptr},
    {"ComponentGetVectorSize", ApiFamily::Game, true, nullptr},
    {"ComponentGetVectorValue", ApiFamily::Game, true, nullptr},
    {"ComponentGetVector", ApiFamily::Game, true, nullptr},
    {"ComponentGetMembers", ApiFamily::Game, true, nullptr},
    {"ComponentObjectGetMembers", ApiFamily::Game, true, nullptr},
    {"EntitySetDamageFromMaterial", ApiFamily::Game, true, nullptr},
    {"RemoveMaterialInventoryMaterial", ApiFamily::Game, true, nullptr},
    {"SetTimeOut", ApiFamily::Game, true, nullptr},
    {"GameGetOrbCountThisRun", ApiFamily::Game, true, nullptr},
    {"GameGetOrbCountAllTime", ApiFamily::Game, true, nullptr},
    {"GameGetOrbCollectedThisRun", ApiFamily::Game, true, nullptr},
    {"GameGetOrbCollectedAllTime", ApiFamily::Game, true, nullptr},
    {"GameClearOrbsFoundThisRun", ApiFamily::Game, true, nullptr},
    {"GameGetOrbCountTotal", ApiFamily::Game, true, nullptr},
    {"GameGetPlayerStatsEntity", ApiFamily::Game, true, nullptr},
    {"StatsBiomeReset", ApiFamily::Game, true, nullptr},
    {"StatsLogPlayerKill", ApiFamily::Game, true, nullptr},
    {"GameTriggerGameOver", ApiFamily::Game, true, nullptr},
    {"GameOnCompleted", ApiFamily::Game, true, nullptr},
    {"GameDoEnding2", ApiFamily::Game, true, nullptr},
    {"SetPlayerSpawnLocation", ApiFamily::Game, true, nullptr},
    {"SpawnActionItem", ApiFamily::Game, true, nullptr},
    {"SpawnStash", ApiFamily::Game, true, nullptr},
    {"LoadEntityToStash", ApiFamily::Game, true, nullptr},
    {"SpawnApparition", ApiFamily::Game, true, nullptr},
    {"LoadRagdoll", ApiFamily::Game, true, nullptr},
    {"GameRegenItemAction", ApiFamily::Game, true, nullptr},
    {"GameRegenItemActionsInContainer", ApiFamily::Game, true, nullptr},
    {"GameKillInventoryItem", ApiFamily::Game, true, nullptr},
    {"GamePickUpInventoryItem", ApiFamily::Game, true, nullptr},
    {"GameGetAllInventoryItems", ApiFamily::Game, true, nullptr},
    {"GameDropAllItems", ApiFamily::Game, true, nullptr},
    {"GameDropPlayerInventoryItems", ApiFamily::Game, true, nullptr},
    {"GameDestroyInventoryItems", ApiFamily::Game, true, nullptr},
    {"GameIsInventoryOpen", ApiFamily::Game, true, nullptr},
    {"EntityIngestMaterial", ApiFamily::Game, true, nullptr},
    {"EntityRemoveIngestionStatusEffect", ApiFamily::Game, true, nullptr},
    {"EntityRemoveStainStatusEffect", ApiFamily::Game, true, nullptr},
    {"EntityAddRandomStains", ApiFamily::Game, true, nullptr},
    {"EntityRefreshSprite", ApiFamily::Game, true, nullptr},
    {"GamePlayAnimation", ApiFamily::Game, true, nullptr},
    {"GameCreateSpriteForXFrames", ApiFamily::Game, true, nullptr},
    {"RaytraceSurfacesAndLiquiform", ApiFamily::Game, true, nullptr},
    {"GetSurfaceNormal", ApiFamily::Game, true, nullptr},
    {"FindFreePositionForBody", ApiFamily::Game, true, nullptr},
    {"DoesWorldExistAt", ApiFamily::Game, true, nullptr},
    {"GameGetSkyVisibility", ApiFamily::Game, true, nullptr},
    {"GameGetFogOfWar", ApiFamily::Game, true, nullptr},
    {"GameGetFogOfWarBilinear", ApiFamily::Game, true, nullptr},
    {"GameSetFogOfWar", ApiFamily::Game, true, nullptr},
    {"ConvertMaterialOnAreaInstantly", ApiFamily::Game, true, nullptr},
    {"ConvertEverythingToGold", ApiFamily::Game, true, nullptr},
    {"EntityConvertToMaterial", ApiFamily::Game, true, nullptr},
    {"GameCutThroughWorldVertical", ApiFamily::Game, true, nullptr},
    {"LooseChunk", ApiFamily::Game, true, nullptr},
    {"GameCreateParticle", ApiFamily::Game, true, nullptr},
    {"GameCreateCosmeticParticle", ApiFamily::Game, true, nullptr},
    {"GameEmitRainParticles", ApiFamily::Game, true, nullptr},
    {"LoadBackgroundSprite", ApiFamily::Game, true, nullptr},
    {"RemovePixelSceneBackgroundSprite", ApiFamily::Game, true, nullptr},
    {"RemovePixelSceneBackgroundSprites", ApiFamily::Game, true, nullptr},
    {"GameSetCameraPos", ApiFamily::Game, true, nullptr},
    {"GameSetCameraFree", ApiFamily::Game, true, nullptr},
    {"DEBUG_GetMouseWorld", ApiFamily::Game, true, nullptr},
    {"DEBUG_MARK", ApiFamily::Game, true, nullptr},
    {"InputIsKeyDown", ApiFamily::Game, true, nullptr},
    {"InputIsKeyJustDown", ApiFamily::Game, true, nullptr},
    {"InputIsKeyJustUp", ApiFamily::Game, true, nullptr},
    {"InputGetMousePosOnScreen", ApiFamily::Game, true, nullptr},
    {"InputIsMouseButtonDown", ApiFamily::Game, true, nullptr},
    {"InputIsMouseButtonJustDown", ApiFamily::Game, true, nullptr},
    {"InputIsMouseButtonJustUp", ApiFamily::Game, true, nullptr},
    {"InputIsJoystickButtonDown", ApiFamily::Game, true, nullptr},
    {"InputIsJoystickButtonJustDown", ApiFamily::Game, true, nullptr},
    {"InputIsJoystickConnected", ApiFamily::Game, true, nullptr},
    {"InputGetJoystickAnalogButton", ApiFamily::Game, true, nullptr},
    {"InputGetJoystickAnalogStick", ApiFamily::Game, true, nullptr},
    {"GameTriggerMusicEvent", ApiFamily::Game, true, nullptr},
    {"GameTriggerMusicCue", ApiFamily::Game, true, nullptr},
    {"GameTriggerMusicFadeOutAndDequeueAll", ApiFamily::Game, true, nullptr},
    {"GameSetPostFxParameter", ApiFamily::Game, true, nullptr},
    {"GameUnsetPostFxParameter", ApiFamily::Game, true, nullptr},
    {"GameSetPostFxTextureParameter", ApiFamily::Game, true, nullptr},
    {"GameUnsetPostFxTextureParameter", ApiFamily::Game, true, nullptr},
    {"PhysicsAddBodyImage", ApiFamily::Game, true, nullptr},
    {"PhysicsAddBodyCreateBox", ApiFamily::Game, true, nullptr},
    {"PhysicsAddJoint", ApiFamily::Game, true, nullptr},
    {"PhysicsApplyTorque", ApiFamily::Game, true, nullptr},
    {"PhysicsApplyTorqueToComponent", ApiFamily::Game, true, nullptr},
    {"PhysicsSetStatic", ApiFamily::Game, true, nullptr},
    {"PhysicsGetComponentAngularVelocity", ApiFamily::Game, true, nullptr},
    {"PhysicsComponentGetTransform", ApiFamily::Game, true, nullptr},
    {"PhysicsComponentSetTransform", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetFromEntity", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDQueryBodies", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetTransform", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDSetTransform", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDApplyForce", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDApplyLinearImpulse", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDApplyTorque", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetWorldCenter", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetDamping", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDSetDamping", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetGravityScale", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDSetGravityScale", ApiFamily::Game, true, nullptr},
    {"PhysicsBodyIDGetBodyAABB", ApiFamily::Game, true, nullptr},
    {"PhysicsPosToGamePos", ApiFamily::Game, true, nullptr},
    {"GamePosToPhysicsPos", ApiFamily::Game, true, nullptr},
    {"PhysicsVecToGameVec", ApiFamily::Game, true, nullptr},
    {"VerletApplyCircularForce", ApiFamily::Game, true, nullptr},
    {"VerletApplyDirectionalForce", ApiFamily::Game, true, nullptr},
    {"SetValueNumber", ApiFamily::Game, true, nullptr},
    {"SetValueInteger", ApiFamily::Game, true, nullptr},
    {"SetValueBool", ApiFamily::Game, true, nullptr},
    {"GetValueNumber", ApiFamily::Game, true, nullptr},
    {"GetValueInteger", ApiFamily::Game, true, nullptr},
    {"GetValueBool", ApiFamily::Game, true, nullptr},
    {"BiomeMapLoad_KeepPlayer", ApiFamily::Game, true, nullptr},
    {"BiomeMapLoad", ApiFamily::Game, true, nullptr},
    {"GuiCreate", ApiFamily::Game, true, nullptr},
    {"GuiDestroy", ApiFamily::Game, true, nullptr},
    {"GuiStartFrame", ApiFamily::Game, true, nullptr},
    {"GuiOptionsAdd", ApiFamily::Game, true, nullptr},
    {"GuiOptionsRemove", ApiFamily::Game, true, nullptr},
    {"GuiOptionsClear", ApiFamily::Game, true, nullptr},
    {"GuiOptionsAddForNextWidget", ApiFamily::Game, true, nullptr},
    {"GuiColorSetForNextWidget", ApiFamily::Game, true, nullptr},
    {"GuiZSet", ApiFamily::Game, true, nullptr},
    {"GuiZSetForNextWidget", ApiFamily::Game, true, nullptr},
    {"GuiIdPush", ApiFamily::Game, true, nullptr},
    {"GuiIdPushString", ApiFamily::Game, true, nullptr},
    {"GuiIdPop", ApiFamily::Game, true, nullptr},
    {"GuiAnimateBegin", ApiFamily::Game, true, nullptr},
    {"GuiAnimateEnd", ApiFamily::Game, true, nullptr},
    {"GuiAnimateAlphaFadeIn", ApiFamily::Game, true, nullptr},
    {"GuiAnimateScaleIn", ApiFamily::Game, true, nullptr},
    {"GuiText", ApiFamily::Game, true, nullptr},
    {"GuiTextCentered", ApiFamily::Game, true, nullptr},
    {"GuiImage", ApiFamily::Game, true, nullptr},
    {"GuiImageNinePiece", ApiFamily::Game, true, nullptr},
    {"GuiButton", ApiFamily::Game, true, nullptr},
    {"GuiImageButton", ApiFamily::Game, true, nullptr},
    {"GuiSlider", ApiFamily::Game, true, nullptr},
    {"GuiTextInput", ApiFamily::Game, true, nullptr},
    {"GuiBeginAutoBox", ApiFamily::Game, true, nullptr},
    {"GuiEndAutoBoxNinePiece", ApiFamily::Game, true, nullptr},
    {"GuiTooltip", ApiFamily::Game, true, nullptr},
    {"GuiBeginScrollContainer", ApiFamily::Game, true, nullptr},
    {"GuiEndScrollContainer", ApiFamily::Game, true, nullptr},
    {"GuiLayoutBeginHorizontal", ApiFamily::Game, true, nullptr},
    {"GuiLayoutBeginVertical", ApiFamily::Game, true, nullptr},
    {"GuiLayoutAddHorizontalSpacing", ApiFamily::Game, true, nullptr},
    {"GuiLayoutAddVerticalSpacing", ApiFamily::Game, true, nullptr},
    {"GuiLayoutEnd", ApiFamily::Game, true, nullptr},
    {"GuiLayoutBeginLayer", ApiFamily::Game, true, nullptr},
    {"GuiLayoutEndLayer", ApiFamily::Game, true, nullptr},
    {"GuiGetScreenDimensions", ApiFamily::Game, true, nullptr},
    {"GuiGetTextDimensions", ApiFamily::Game, true, nullptr},
    {"GuiGetImageDimensions", ApiFamily::Game, true, nullptr},
    {"GuiGetPreviousWidgetInfo", ApiFamily::Game, true, nullptr},
    // Biome family, in binding order.
    {"BiomeMaterialSetValue", ApiFamily::Biome, true, nullptr},
    {"BiomeMaterialGetValue", ApiFamily::Biome, true, nullptr},
    {"BiomeVegetationSetValue", ApiFamily::Biome, true, nullptr},
    {"BiomeSetValue", ApiFamily::Biome, true, nullptr},
    {"BiomeGetValue", ApiFamily::Biome, true, nullptr},
    {"BiomeObjectSetValue", ApiFamily::Biome, true, nullptr},
    // Gun family, in binding order.
    {"BeginProjectile", ApiFamily::Gun, true, nullptr},
    {"EndProjectile", ApiFamily::Gun, true, nullptr},
    {"BeginTriggerTimer", ApiFamily::Gun, true, nullptr},
    {"BeginTriggerHitWorld", ApiFamily::Gun, true, nullptr},
    {"BeginTriggerDeath", ApiFamily::Gun, true, nullptr},
    {"EndTrigger", ApiFamily::Gun, true, nullptr},
    {"RegisterGunAction", ApiFamily::Gun, true, nullptr},
    {"RegisterGunShotEffects", ApiFamily::Gun, true, nullptr},
    {"StartReload", ApiFamily::Gun, true, nullptr},
    {"OnActionPlayed", ApiFamily::Gun, true, nullptr},
    {"KrActionEvaluated", ApiFamily::Gun, false, nullptr},
    {"OnNotEnoughManaForAction", ApiFamily::Gun, true, nullptr},
    {"ActionUsesRemainingChanged", ApiFamily::Gun, true, nullptr},
    {"RegisterGun", ApiFamily::Gun, false, nullptr},
    {"ActionUsed", ApiFamily::Gun, true, nullptr},
    {"LogAction", ApiFamily::Gun, true, nullptr},
    {"SetProjectileConfigs", ApiFamily::Gun, true, nullptr},
    {"Reflection_RegisterProjectile", ApiFamily::Gun, false, nullptr},
    {"RegisterProjectile", ApiFamily::Gun, true, nullptr},
    {"BaabInstruction", ApiFamily::Gun, true, nullptr},
};

void bind(LuaHost& host, const char* name, ApiBody body) {
    lua_State* L = host.L;
    lua_pushlightuserdata(L, &host);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(body));
    lua_pushcclosure(L, api_trampoline, 2);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

void bind_family(LuaHost& host, ApiFamily family) {
    for (const ApiRow& row : kApiRows)
        if (row.family == family && row.body) host.register_function(row.name, row.body);
}

}  // namespace

std::span<const ApiRow> api_rows() { return kApiRows; }

const std::vector<std::string>& api_stub_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ApiRow& row : kApiRows) {
            if (!row.in_stub_table) continue;
            bool seen = false;
            for (const std::string& n : out) seen = seen || n == row.name;
            if (!seen) out.push_back(row.name);
        }
        return out;
    }();
    return names;
}

int api_trampoline(lua_State* L) {
    auto* host = static_cast<LuaHost*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto body = reinterpret_cast<ApiBody>(lua_touserdata(L, lua_upvalueindex(2)));
    bool failed = false;
    int results = 0;
    try {
        results = body(host, L);
    } catch (...) {
        // Lua's own errors unwind through here as foreign exceptions and must
        // go on; only a C++ exception of the body stops here.
        if (!std::current_exception()) throw;
        failed = true;
    }
    if (failed) {
        lua_pushstring(L, "C++ exception");
        return lua_error(L);
    }
    return results;
}

int api_stub(lua_State* L) {
    auto* host = static_cast<LuaHost*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    ++host->stub_calls[name ? name : ""];
    return 0;
}

void LuaHost::register_function(const char* name, int (*body)(LuaHost*, lua_State*)) {
    ++generation;
    bind(*this, name, body);
}

void LuaHost::register_core_api() {
    for (const std::string& name : api_stub_names()) {
        lua_pushlightuserdata(L, this);
        lua_pushstring(L, name.c_str());
        lua_pushcclosure(L, api_stub, 2);
        lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
    }
    for (const ApiRow& row : kApiRows)
        if (row.family == ApiFamily::Core && row.body) bind(*this, row.name, row.body);
    register_entity_api();
    register_mod_api();
}

void LuaHost::register_entity_api() { bind_family(*this, ApiFamily::Entity); }
void LuaHost::register_mod_api() { bind_family(*this, ApiFamily::Mod); }
void LuaHost::register_game_api() { bind_family(*this, ApiFamily::Game); }

std::vector<std::string> LuaHost::unimplemented_api_names() {
    std::vector<std::string> out;
    for (const std::string& name : api_stub_names()) {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        if (lua_tocfunction(L, -1) == api_stub) out.push_back(name);
        lua_pop(L, 1);
    }
    return out;
}

void print_api_reports(LuaHost& host, int frame) {
    if (frame == 1 && std::getenv("KR_STUBLIST"))
        for (const std::string& name : host.unimplemented_api_names()) std::printf("stub: %s%c", name.c_str(), '\n');
    const char* missing = std::getenv("KR_MISSING");
    if (missing && std::atoi(missing) == frame)
        for (const auto& [name, count] : host.stub_calls) std::printf("unimplemented: %s x%d\n", name.c_str(), count);
}

bool host_kind_binds(LuaHostKind kind, ApiFamily family) {
    switch (family) {
        case ApiFamily::Core:
        case ApiFamily::Entity:
        case ApiFamily::Mod:
            return true;
        case ApiFamily::Game:
            return kind == LuaHostKind::Mod || kind == LuaHostKind::EntityRuntime;
        case ApiFamily::Biome:
            return kind == LuaHostKind::Mod || kind == LuaHostKind::EntityRuntime || kind == LuaHostKind::BiomeModifier;
        case ApiFamily::Gun:
            return kind == LuaHostKind::Gun;
    }
    return false;
}

void bind_host_kind_families(LuaHost& host, LuaHostKind kind) {
    for (ApiFamily family : {ApiFamily::Biome, ApiFamily::Game, ApiFamily::Gun})
        if (host_kind_binds(kind, family)) bind_family(host, family);
}

std::vector<std::string> stub_names_when_complete(LuaHostKind kind) {
    std::vector<std::string> out;
    for (const std::string& name : api_stub_names()) {
        bool bound = false;
        for (const ApiRow& row : kApiRows)
            bound = bound || (name == row.name && host_kind_binds(kind, row.family));
        if (!bound) out.push_back(name);
    }
    return out;
}

}  // namespace kr
