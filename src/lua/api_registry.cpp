/*
 * Lists the script function names with their families and puts a C function behind them in a
 * host's Lua globals. A host first gets counting stubs for the names marked for one, then bodies
 * replace them family by family, once each table's names are checked against the list. The order
 * matters, since both write the same globals and the last write wins. A script call enters
 * api_trampoline or api_stub, which finds its host in the first upvalue. The same list answers
 * which names a kind of host leaves on stubs and feeds the reports of unimplemented calls.
 */
#include "lua/api_registry.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <lua.hpp>

#include "lua/lua_api_tables.h"
#include "lua/lua_host.h"
#include "lua/lua_switches.h"

namespace kr {

namespace {

// A name that no binding table of its family holds stays on the stub (or
// unbound, for names outside the stub table).
constexpr ApiRow kApiRows[] = {
    // Core family, in binding order.
    {"dofile", ApiFamily::Core, true},
    {"dofile_once", ApiFamily::Core, true},
    {"dofile_always", ApiFamily::Core, false},
    {"print", ApiFamily::Core, false},
    {"SetRandomSeed", ApiFamily::Core, true},
    {"SetWorldSeed", ApiFamily::Core, true},
    {"GetWorldSeed", ApiFamily::Core, false},
    {"Random", ApiFamily::Core, true},
    {"Randomf", ApiFamily::Core, true},
    {"ProceduralRandom", ApiFamily::Core, true},
    {"ProceduralRandomf", ApiFamily::Core, true},
    {"ProceduralRandomi", ApiFamily::Core, true},
    {"RandomDistribution", ApiFamily::Core, true},
    {"RandomDistributionf", ApiFamily::Core, true},
    {"GetRandomAction", ApiFamily::Core, true},
    {"GetRandomActionWithType", ApiFamily::Core, true},
    {"RegisterSpawnFunction", ApiFamily::Core, true},
    {"LoadPixelScene", ApiFamily::Core, true},
    {"LoadBackgroundSprite", ApiFamily::Core, true},
    {"GameHasFlagRun", ApiFamily::Core, true},
    {"GameAddFlagRun", ApiFamily::Core, true},
    {"GameRemoveFlagRun", ApiFamily::Core, true},
    {"GameIsModeFullyDeterministic", ApiFamily::Core, true},
    {"StatsGetValue", ApiFamily::Core, true},
    {"StatsBiomeGetValue", ApiFamily::Core, true},
    {"StatsResetBiome", ApiFamily::Core, false},
    {"GlobalsGetValue", ApiFamily::Core, true},
    {"GlobalsSetValue", ApiFamily::Core, true},
    {"GameGetIsGamepadConnected", ApiFamily::Core, true},
    {"BiomeMapGetSize", ApiFamily::Core, true},
    {"BiomeMapGetVerticalPositionInsideBiome", ApiFamily::Core, true},
    {"GetParallelWorldPosition", ApiFamily::Core, true},
    {"RaytracePlatforms", ApiFamily::Core, true},
    {"RaytraceSurfaces", ApiFamily::Core, true},
    {"Raytrace", ApiFamily::Core, true},
    {"GameGetDateAndTimeLocal", ApiFamily::Core, true},
    {"CellFactory_GetType", ApiFamily::Core, true},
    {"CellFactory_GetName", ApiFamily::Core, true},
    {"CellFactory_GetUIName", ApiFamily::Core, true},
    // Entity family, in binding order.
    {"EntityLoad", ApiFamily::Entity, true},
    {"EntityLoadCameraBound", ApiFamily::Entity, true},
    {"EntityLoadEndGameItem", ApiFamily::Entity, true},
    {"GameGetVelocityCompVelocity", ApiFamily::Entity, true},
    {"PhysicsApplyForceOnArea", ApiFamily::Entity, true},
    {"EntityKill", ApiFamily::Entity, true},
    {"PhysicsBody2InitFromComponents", ApiFamily::Entity, true},
    {"EntityGetIsAlive", ApiFamily::Entity, true},
    {"EntityGetTransform", ApiFamily::Entity, true},
    {"EntitySetTransform", ApiFamily::Entity, true},
    {"EntityApplyTransform", ApiFamily::Entity, true},
    {"EntityGetName", ApiFamily::Entity, true},
    {"EntitySetName", ApiFamily::Entity, true},
    {"EntityGetFilename", ApiFamily::Entity, true},
    {"EntityHasTag", ApiFamily::Entity, true},
    {"EntityAddTag", ApiFamily::Entity, true},
    {"EntityRemoveTag", ApiFamily::Entity, true},
    {"EntityGetTags", ApiFamily::Entity, true},
    {"EntityGetWithTag", ApiFamily::Entity, true},
    {"EntityGetInRadiusWithTag", ApiFamily::Entity, true},
    {"EntityGetInRadius", ApiFamily::Entity, true},
    {"EntityGetClosestWithTag", ApiFamily::Entity, true},
    {"EntityGetParent", ApiFamily::Entity, true},
    {"EntityGetRootEntity", ApiFamily::Entity, true},
    {"EntityGetAllChildren", ApiFamily::Entity, true},
    {"EntityGetFirstComponent", ApiFamily::Entity, true},
    {"EntityGetFirstComponentIncludingDisabled", ApiFamily::Entity, true},
    {"EntityGetComponent", ApiFamily::Entity, true},
    {"EntityGetComponentIncludingDisabled", ApiFamily::Entity, true},
    {"EntityAddComponent", ApiFamily::Entity, true},
    {"EntityAddComponent2", ApiFamily::Entity, true},
    {"EntityRemoveComponent", ApiFamily::Entity, true},
    {"EntitySetComponentIsEnabled", ApiFamily::Entity, true},
    {"ComponentGetIsEnabled", ApiFamily::Entity, true},
    {"ComponentGetTypeName", ApiFamily::Entity, true},
    {"ComponentGetEntity", ApiFamily::Entity, true},
    {"ComponentHasTag", ApiFamily::Entity, true},
    {"ComponentGetValue", ApiFamily::Entity, true},
    {"ComponentGetValue2", ApiFamily::Entity, true},
    {"ComponentGetValueInt", ApiFamily::Entity, true},
    {"ComponentGetValueFloat", ApiFamily::Entity, true},
    {"ComponentGetValueBool", ApiFamily::Entity, true},
    {"ComponentSetValue", ApiFamily::Entity, true},
    {"ComponentSetValue2", ApiFamily::Entity, true},
    {"ComponentObjectGetValue", ApiFamily::Entity, true},
    {"ComponentObjectGetValue2", ApiFamily::Entity, true},
    {"ComponentObjectSetValue", ApiFamily::Entity, true},
    {"ComponentObjectSetValue2", ApiFamily::Entity, true},
    {"AddGunAction", ApiFamily::Entity, false},
    {"AddGunActionPermanent", ApiFamily::Entity, false},
    {"EntityAddChild", ApiFamily::Entity, true},
    {"IsPlayer", ApiFamily::Entity, true},
    {"GameGetPotionColorUint", ApiFamily::Entity, true},
    {"CreateItemActionEntity", ApiFamily::Entity, true},
    {"AddMaterialInventoryMaterial", ApiFamily::Entity, true},
    {"GetMaterialInventoryMainMaterial", ApiFamily::Entity, true},
    {"StatsGlobalGetValue", ApiFamily::Entity, true},
    {"PhysicsApplyForce", ApiFamily::Entity, true},
    {"GameVecToPhysicsVec", ApiFamily::Entity, true},
    {"EntitySetComponentsWithTagEnabled", ApiFamily::Entity, true},
    {"ComponentSetValueVector2", ApiFamily::Entity, true},
    {"ComponentGetValueVector2", ApiFamily::Entity, true},
    {"GetUpdatedEntityID", ApiFamily::Entity, true},
    {"GetUpdatedComponentID", ApiFamily::Entity, true},
    {"GameGetFrameNum", ApiFamily::Entity, true},
    {"GameGetWorldStateEntity", ApiFamily::Entity, true},
    {"BiomeMapGetName", ApiFamily::Entity, true},
    {"GameShootProjectile", ApiFamily::Entity, true},
    {"GetGameEffectLoadTo", ApiFamily::Entity, true},
    {"LoadGameEffectEntityTo", ApiFamily::Entity, true},
    {"GameGetGameEffect", ApiFamily::Entity, true},
    {"GamePrint", ApiFamily::Entity, true},
    {"GamePlaySound", ApiFamily::Entity, true},
    {"PhysicsRemoveJoints", ApiFamily::Entity, true},
    {"GameScreenshake", ApiFamily::Entity, true},
    {"ConvertMaterialEverywhere", ApiFamily::Entity, true},
    {"GameEntityPlaySound", ApiFamily::Entity, true},
    {"GameEntityPlaySoundLoop", ApiFamily::Entity, true},
    {"EntityInflictDamage", ApiFamily::Entity, true},
    {"GamePrintImportant", ApiFamily::Entity, true},
    {"EntityGetFirstHitboxCenter", ApiFamily::Entity, true},
    {"EntityGetAllComponents", ApiFamily::Entity, true},
    {"GameRegenItemActionsInPlayer", ApiFamily::Entity, true},
    {"PhysicsGetComponentVelocity", ApiFamily::Entity, true},
    {"EntityRemoveFromParent", ApiFamily::Entity, true},
    {"GameGetCameraBounds", ApiFamily::Entity, true},
    {"GameGetCameraPos", ApiFamily::Entity, true},
    {"EntityCreateNew", ApiFamily::Entity, true},
    {"ComponentAddTag", ApiFamily::Entity, true},
    {"EntityGetHerdRelation", ApiFamily::Entity, true},
    {"EntityGetWandCapacity", ApiFamily::Entity, true},
    {"GameGetIsTrailerModeEnabled", ApiFamily::Entity, true},
    {"EntityLoadToEntity", ApiFamily::Entity, true},
    {"ComponentGetMetaCustom", ApiFamily::Entity, true},
    {"ComponentSetMetaCustom", ApiFamily::Entity, true},
    {"GameGetGameEffectCount", ApiFamily::Entity, true},
    {"GameTextGet", ApiFamily::Entity, true},
    {"GameTextGetTranslatedOrNot", ApiFamily::Entity, true},
    // Mod family, in binding order.
    {"HasFlagPersistent", ApiFamily::Mod, true},
    {"AddFlagPersistent", ApiFamily::Mod, true},
    {"RemoveFlagPersistent", ApiFamily::Mod, true},
    {"UnlockItem", ApiFamily::Mod, true},
    {"SessionNumbersGetValue", ApiFamily::Mod, true},
    {"SessionNumbersSetValue", ApiFamily::Mod, true},
    {"SessionNumbersSave", ApiFamily::Mod, true},
    {"MagicNumbersGetValue", ApiFamily::Mod, true},
    {"ModMagicNumbersFileAdd", ApiFamily::Mod, true},
    {"GameGetDateAndTimeUTC", ApiFamily::Mod, true},
    {"GameGetRealWorldTimeSinceStarted", ApiFamily::Mod, true},
    {"GetDailyPracticeRunSeed", ApiFamily::Mod, true},
    {"GameIsDailyRun", ApiFamily::Mod, true},
    {"GameIsDailyRunOrDailyPracticeRun", ApiFamily::Mod, true},
    {"GameIsBetaBuild", ApiFamily::Mod, true},
    {"DebugGetIsDevBuild", ApiFamily::Mod, true},
    {"GameIsIntroPlaying", ApiFamily::Mod, true},
    {"DebugBiomeMapGetFilename", ApiFamily::Mod, true},
    {"EntitySave", ApiFamily::Mod, true},
    {"DebugEnableTrailerMode", ApiFamily::Mod, true},
    {"Debug_SaveTestPlayer", ApiFamily::Mod, true},
    {"GameGiveAchievement", ApiFamily::Mod, true},
    {"AutosaveDisable", ApiFamily::Mod, true},
    {"StringToHerdId", ApiFamily::Mod, true},
    {"HerdIdToString", ApiFamily::Mod, true},
    {"GetHerdRelation", ApiFamily::Mod, true},
    {"CellFactory_GetAllLiquids", ApiFamily::Mod, true},
    {"CellFactory_GetAllSands", ApiFamily::Mod, true},
    {"CellFactory_GetAllGases", ApiFamily::Mod, true},
    {"CellFactory_GetAllFires", ApiFamily::Mod, true},
    {"CellFactory_GetAllSolids", ApiFamily::Mod, true},
    {"CellFactory_GetTags", ApiFamily::Mod, true},
    {"CellFactory_HasTag", ApiFamily::Mod, true},
    {"PolymorphTableGet", ApiFamily::Mod, true},
    {"PolymorphTableSet", ApiFamily::Mod, true},
    {"PolymorphTableAddEntity", ApiFamily::Mod, true},
    {"PolymorphTableRemoveEntity", ApiFamily::Mod, true},
    {"ModIsEnabled", ApiFamily::Mod, true},
    {"ModGetActiveModIDs", ApiFamily::Mod, true},
    {"ModGetAPIVersion", ApiFamily::Mod, true},
    {"ModDoesFileExist", ApiFamily::Mod, true},
    {"ModSettingGet", ApiFamily::Mod, true},
    {"ModSettingSet", ApiFamily::Mod, true},
    {"ModSettingGetNextValue", ApiFamily::Mod, true},
    {"ModSettingSetNextValue", ApiFamily::Mod, true},
    {"ModSettingRemove", ApiFamily::Mod, true},
    {"ModSettingGetCount", ApiFamily::Mod, true},
    {"ModSettingGetAtIndex", ApiFamily::Mod, true},
    {"ModLuaFileAppend", ApiFamily::Mod, true},
    {"ModLuaFileGetAppends", ApiFamily::Mod, true},
    {"ModLuaFileSetAppends", ApiFamily::Mod, true},
    {"ModTextFileGetContent", ApiFamily::Mod, true},
    {"ModTextFileSetContent", ApiFamily::Mod, true},
    {"ModTextFileWhoSetContent", ApiFamily::Mod, true},
    {"ModMaterialFilesGet", ApiFamily::Mod, true},
    {"ModMaterialsFileAdd", ApiFamily::Mod, true},
    {"ModRegisterAudioEventMappings", ApiFamily::Mod, true},
    {"ModRegisterMusicBank", ApiFamily::Mod, true},
    {"ModImageMakeEditable", ApiFamily::Mod, true},
    {"ModImageIdFromFilename", ApiFamily::Mod, true},
    {"ModImageGetPixel", ApiFamily::Mod, true},
    {"ModImageSetPixel", ApiFamily::Mod, true},
    {"ModImageWhoSetContent", ApiFamily::Mod, true},
    {"ModImageDoesExist", ApiFamily::Mod, true},
    {"ModDevGenerateSpriteUVsForDirectory", ApiFamily::Mod, true},
    {"BiomeMapSetSize", ApiFamily::Mod, true},
    {"BiomeMapSetPixel", ApiFamily::Mod, true},
    {"BiomeMapGetPixel", ApiFamily::Mod, true},
    {"BiomeMapConvertPixelFromUintToInt", ApiFamily::Mod, true},
    {"BiomeMapLoadImage", ApiFamily::Mod, true},
    {"BiomeMapLoadImageCropped", ApiFamily::Mod, true},
    {"print_error", ApiFamily::Mod, false},
    {"RegisterPerk", ApiFamily::Mod, false},
    {"GameRegisterStatusEffect", ApiFamily::Mod, false},
    {"RegisterStreamingEvent", ApiFamily::Mod, false},
    {"DEBUG_GameReset", ApiFamily::Mod, false},
    {"StreamingGetIsConnected", ApiFamily::Mod, true},
    {"StreamingGetConnectedChannelName", ApiFamily::Mod, true},
    {"StreamingGetRandomViewerName", ApiFamily::Mod, true},
    {"StreamingGetVotingCycleDurationFrames", ApiFamily::Mod, true},
    {"StreamingGetSettingsGhostsNamedAfterViewers", ApiFamily::Mod, true},
    {"StreamingSetCustomPhaseDurations", ApiFamily::Mod, true},
    {"StreamingForceNewVoting", ApiFamily::Mod, true},
    {"StreamingSetVotingEnabled", ApiFamily::Mod, true},
    // Game family, in binding order.
    {"EntityGetClosest", ApiFamily::Game, true},
    {"EntityGetWithName", ApiFamily::Game, true},
    {"EntitiesGetMaxID", ApiFamily::Game, true},
    {"IsInvisible", ApiFamily::Game, true},
    {"EntityGetHerdRelationSafe", ApiFamily::Game, true},
    {"GenomeSetHerdId", ApiFamily::Game, true},
    {"EntityGetHotspot", ApiFamily::Game, true},
    {"EntityGetClosestWormAttractor", ApiFamily::Game, true},
    {"EntityGetClosestWormDetractor", ApiFamily::Game, true},
    {"ComponentSetValueValueRange", ApiFamily::Game, true},
    {"ComponentSetValueValueRangeInt", ApiFamily::Game, true},
    {"ComponentRemoveTag", ApiFamily::Game, true},
    {"ComponentGetTags", ApiFamily::Game, true},
    {"ComponentGetVectorSize", ApiFamily::Game, true},
    {"ComponentGetVectorValue", ApiFamily::Game, true},
    {"ComponentGetVector", ApiFamily::Game, true},
    {"ComponentGetMembers", ApiFamily::Game, true},
    {"ComponentObjectGetMembers", ApiFamily::Game, true},
    {"EntitySetDamageFromMaterial", ApiFamily::Game, true},
    {"RemoveMaterialInventoryMaterial", ApiFamily::Game, true},
    {"SetTimeOut", ApiFamily::Game, true},
    {"GameGetOrbCountThisRun", ApiFamily::Game, true},
    {"GameGetOrbCountAllTime", ApiFamily::Game, true},
    {"GameGetOrbCollectedThisRun", ApiFamily::Game, true},
    {"GameGetOrbCollectedAllTime", ApiFamily::Game, true},
    {"GameClearOrbsFoundThisRun", ApiFamily::Game, true},
    {"GameGetOrbCountTotal", ApiFamily::Game, true},
    {"GameGetPlayerStatsEntity", ApiFamily::Game, true},
    {"StatsBiomeReset", ApiFamily::Game, true},
    {"StatsLogPlayerKill", ApiFamily::Game, true},
    {"GameTriggerGameOver", ApiFamily::Game, true},
    {"GameOnCompleted", ApiFamily::Game, true},
    {"GameDoEnding2", ApiFamily::Game, true},
    {"SetPlayerSpawnLocation", ApiFamily::Game, true},
    {"SpawnActionItem", ApiFamily::Game, true},
    {"SpawnStash", ApiFamily::Game, true},
    {"LoadEntityToStash", ApiFamily::Game, true},
    {"SpawnApparition", ApiFamily::Game, true},
    {"LoadRagdoll", ApiFamily::Game, true},
    {"GameRegenItemAction", ApiFamily::Game, true},
    {"GameRegenItemActionsInContainer", ApiFamily::Game, true},
    {"GameKillInventoryItem", ApiFamily::Game, true},
    {"GamePickUpInventoryItem", ApiFamily::Game, true},
    {"GameGetAllInventoryItems", ApiFamily::Game, true},
    {"GameDropAllItems", ApiFamily::Game, true},
    {"GameDropPlayerInventoryItems", ApiFamily::Game, true},
    {"GameDestroyInventoryItems", ApiFamily::Game, true},
    {"GameIsInventoryOpen", ApiFamily::Game, true},
    {"EntityIngestMaterial", ApiFamily::Game, true},
    {"EntityRemoveIngestionStatusEffect", ApiFamily::Game, true},
    {"EntityRemoveStainStatusEffect", ApiFamily::Game, true},
    {"EntityAddRandomStains", ApiFamily::Game, true},
    {"EntityRefreshSprite", ApiFamily::Game, true},
    {"GamePlayAnimation", ApiFamily::Game, true},
    {"GameCreateSpriteForXFrames", ApiFamily::Game, true},
    {"RaytraceSurfacesAndLiquiform", ApiFamily::Game, true},
    {"GetSurfaceNormal", ApiFamily::Game, true},
    {"FindFreePositionForBody", ApiFamily::Game, true},
    {"DoesWorldExistAt", ApiFamily::Game, true},
    {"GameGetSkyVisibility", ApiFamily::Game, true},
    {"GameGetFogOfWar", ApiFamily::Game, true},
    {"GameGetFogOfWarBilinear", ApiFamily::Game, true},
    {"GameSetFogOfWar", ApiFamily::Game, true},
    {"ConvertMaterialOnAreaInstantly", ApiFamily::Game, true},
    {"ConvertEverythingToGold", ApiFamily::Game, true},
    {"EntityConvertToMaterial", ApiFamily::Game, true},
    {"GameCutThroughWorldVertical", ApiFamily::Game, true},
    {"LooseChunk", ApiFamily::Game, true},
    {"GameCreateParticle", ApiFamily::Game, true},
    {"GameCreateCosmeticParticle", ApiFamily::Game, true},
    {"GameEmitRainParticles", ApiFamily::Game, true},
    {"LoadBackgroundSprite", ApiFamily::Game, true},
    {"RemovePixelSceneBackgroundSprite", ApiFamily::Game, true},
    {"RemovePixelSceneBackgroundSprites", ApiFamily::Game, true},
    {"GameSetCameraPos", ApiFamily::Game, true},
    {"GameSetCameraFree", ApiFamily::Game, true},
    {"DEBUG_GetMouseWorld", ApiFamily::Game, true},
    {"DEBUG_MARK", ApiFamily::Game, true},
    {"InputIsKeyDown", ApiFamily::Game, true},
    {"InputIsKeyJustDown", ApiFamily::Game, true},
    {"InputIsKeyJustUp", ApiFamily::Game, true},
    {"InputGetMousePosOnScreen", ApiFamily::Game, true},
    {"InputIsMouseButtonDown", ApiFamily::Game, true},
    {"InputIsMouseButtonJustDown", ApiFamily::Game, true},
    {"InputIsMouseButtonJustUp", ApiFamily::Game, true},
    {"InputIsJoystickButtonDown", ApiFamily::Game, true},
    {"InputIsJoystickButtonJustDown", ApiFamily::Game, true},
    {"InputIsJoystickConnected", ApiFamily::Game, true},
    {"InputGetJoystickAnalogButton", ApiFamily::Game, true},
    {"InputGetJoystickAnalogStick", ApiFamily::Game, true},
    {"GameTriggerMusicEvent", ApiFamily::Game, true},
    {"GameTriggerMusicCue", ApiFamily::Game, true},
    {"GameTriggerMusicFadeOutAndDequeueAll", ApiFamily::Game, true},
    {"GameSetPostFxParameter", ApiFamily::Game, true},
    {"GameUnsetPostFxParameter", ApiFamily::Game, true},
    {"GameSetPostFxTextureParameter", ApiFamily::Game, true},
    {"GameUnsetPostFxTextureParameter", ApiFamily::Game, true},
    {"PhysicsAddBodyImage", ApiFamily::Game, true},
    {"PhysicsAddBodyCreateBox", ApiFamily::Game, true},
    {"PhysicsAddJoint", ApiFamily::Game, true},
    {"PhysicsApplyTorque", ApiFamily::Game, true},
    {"PhysicsApplyTorqueToComponent", ApiFamily::Game, true},
    {"PhysicsSetStatic", ApiFamily::Game, true},
    {"PhysicsGetComponentAngularVelocity", ApiFamily::Game, true},
    {"PhysicsComponentGetTransform", ApiFamily::Game, true},
    {"PhysicsComponentSetTransform", ApiFamily::Game, true},
    {"PhysicsBodyIDGetFromEntity", ApiFamily::Game, true},
    {"PhysicsBodyIDQueryBodies", ApiFamily::Game, true},
    {"PhysicsBodyIDGetTransform", ApiFamily::Game, true},
    {"PhysicsBodyIDSetTransform", ApiFamily::Game, true},
    {"PhysicsBodyIDApplyForce", ApiFamily::Game, true},
    {"PhysicsBodyIDApplyLinearImpulse", ApiFamily::Game, true},
    {"PhysicsBodyIDApplyTorque", ApiFamily::Game, true},
    {"PhysicsBodyIDGetWorldCenter", ApiFamily::Game, true},
    {"PhysicsBodyIDGetDamping", ApiFamily::Game, true},
    {"PhysicsBodyIDSetDamping", ApiFamily::Game, true},
    {"PhysicsBodyIDGetGravityScale", ApiFamily::Game, true},
    {"PhysicsBodyIDSetGravityScale", ApiFamily::Game, true},
    {"PhysicsBodyIDGetBodyAABB", ApiFamily::Game, true},
    {"PhysicsPosToGamePos", ApiFamily::Game, true},
    {"GamePosToPhysicsPos", ApiFamily::Game, true},
    {"PhysicsVecToGameVec", ApiFamily::Game, true},
    {"VerletApplyCircularForce", ApiFamily::Game, true},
    {"VerletApplyDirectionalForce", ApiFamily::Game, true},
    {"SetValueNumber", ApiFamily::Game, true},
    {"SetValueInteger", ApiFamily::Game, true},
    {"SetValueBool", ApiFamily::Game, true},
    {"GetValueNumber", ApiFamily::Game, true},
    {"GetValueInteger", ApiFamily::Game, true},
    {"GetValueBool", ApiFamily::Game, true},
    {"BiomeMapLoad_KeepPlayer", ApiFamily::Game, true},
    {"BiomeMapLoad", ApiFamily::Game, true},
    {"GuiCreate", ApiFamily::Game, true},
    {"GuiDestroy", ApiFamily::Game, true},
    {"GuiStartFrame", ApiFamily::Game, true},
    {"GuiOptionsAdd", ApiFamily::Game, true},
    {"GuiOptionsRemove", ApiFamily::Game, true},
    {"GuiOptionsClear", ApiFamily::Game, true},
    {"GuiOptionsAddForNextWidget", ApiFamily::Game, true},
    {"GuiColorSetForNextWidget", ApiFamily::Game, true},
    {"GuiZSet", ApiFamily::Game, true},
    {"GuiZSetForNextWidget", ApiFamily::Game, true},
    {"GuiIdPush", ApiFamily::Game, true},
    {"GuiIdPushString", ApiFamily::Game, true},
    {"GuiIdPop", ApiFamily::Game, true},
    {"GuiAnimateBegin", ApiFamily::Game, true},
    {"GuiAnimateEnd", ApiFamily::Game, true},
    {"GuiAnimateAlphaFadeIn", ApiFamily::Game, true},
    {"GuiAnimateScaleIn", ApiFamily::Game, true},
    {"GuiText", ApiFamily::Game, true},
    {"GuiTextCentered", ApiFamily::Game, true},
    {"GuiImage", ApiFamily::Game, true},
    {"GuiImageNinePiece", ApiFamily::Game, true},
    {"GuiButton", ApiFamily::Game, true},
    {"GuiImageButton", ApiFamily::Game, true},
    {"GuiSlider", ApiFamily::Game, true},
    {"GuiTextInput", ApiFamily::Game, true},
    {"GuiBeginAutoBox", ApiFamily::Game, true},
    {"GuiEndAutoBoxNinePiece", ApiFamily::Game, true},
    {"GuiTooltip", ApiFamily::Game, true},
    {"GuiBeginScrollContainer", ApiFamily::Game, true},
    {"GuiEndScrollContainer", ApiFamily::Game, true},
    {"GuiLayoutBeginHorizontal", ApiFamily::Game, true},
    {"GuiLayoutBeginVertical", ApiFamily::Game, true},
    {"GuiLayoutAddHorizontalSpacing", ApiFamily::Game, true},
    {"GuiLayoutAddVerticalSpacing", ApiFamily::Game, true},
    {"GuiLayoutEnd", ApiFamily::Game, true},
    {"GuiLayoutBeginLayer", ApiFamily::Game, true},
    {"GuiLayoutEndLayer", ApiFamily::Game, true},
    {"GuiGetScreenDimensions", ApiFamily::Game, true},
    {"GuiGetTextDimensions", ApiFamily::Game, true},
    {"GuiGetImageDimensions", ApiFamily::Game, true},
    {"GuiGetPreviousWidgetInfo", ApiFamily::Game, true},
    // Biome family, in binding order.
    {"BiomeMaterialSetValue", ApiFamily::Biome, true},
    {"BiomeMaterialGetValue", ApiFamily::Biome, true},
    {"BiomeVegetationSetValue", ApiFamily::Biome, true},
    {"BiomeSetValue", ApiFamily::Biome, true},
    {"BiomeGetValue", ApiFamily::Biome, true},
    {"BiomeObjectSetValue", ApiFamily::Biome, true},
    // Gun family, in binding order: the gun runtime binds every name, so none waits on the stub.
    {"BeginProjectile", ApiFamily::Gun, true},
    {"EndProjectile", ApiFamily::Gun, true},
    {"BeginTriggerTimer", ApiFamily::Gun, true},
    {"BeginTriggerHitWorld", ApiFamily::Gun, true},
    {"BeginTriggerDeath", ApiFamily::Gun, true},
    {"EndTrigger", ApiFamily::Gun, true},
    {"RegisterGunAction", ApiFamily::Gun, true},
    {"RegisterGunShotEffects", ApiFamily::Gun, true},
    {"StartReload", ApiFamily::Gun, true},
    {"OnActionPlayed", ApiFamily::Gun, true},
    {"KrActionEvaluated", ApiFamily::Gun, false},
    {"OnNotEnoughManaForAction", ApiFamily::Gun, true},
    {"ActionUsesRemainingChanged", ApiFamily::Gun, true},
    {"RegisterGun", ApiFamily::Gun, false},
    {"ActionUsed", ApiFamily::Gun, true},
    {"LogAction", ApiFamily::Gun, true},
    {"SetProjectileConfigs", ApiFamily::Gun, true},
    {"Reflection_RegisterProjectile", ApiFamily::Gun, false},
    {"RegisterProjectile", ApiFamily::Gun, true},
    {"BaabInstruction", ApiFamily::Gun, true},
    // The biome-modifier host's own replacements.
    {"GameIsModeFullyDeterministic", ApiFamily::BiomeModifier, true},
    {"StatsGlobalGetValue", ApiFamily::BiomeModifier, true},
};

// The binding tables whose bodies live in the Lua host itself.
struct OwnTable {
    ApiFamily family;
    // A function rather than the span itself, so the table is fetched when a family is bound and
    // this array can stay constexpr. The span it returns has to stay valid through bind_table,
    // which walks it twice.
    std::span<const ApiBinding> (*bindings)();
};

// Core has two tables, and bind_own_family takes them in this order, so a name held by both would
// end with the body from random_api. Each table is checked on its own: if random_api were refused,
// the names of core_api would already be bound.
constexpr OwnTable kOwnTables[] = {
    {ApiFamily::Core, core_api},
    {ApiFamily::Core, random_api},
    {ApiFamily::Mod, mod_api},
};

// The enumerator's value is the bit position, so it has to stay below 32, the width of the mask. A
// family with the value 2, for instance, gets 1u << 2, which is 4.
uint32_t family_bit(ApiFamily family) { return 1u << unsigned(family); }

// The families each name is a row of, one bit per family.
const std::unordered_map<std::string_view, uint32_t>& families_by_name() {
    // Built on the first call and kept for the rest of the process. The keys are views, not
    // copies, which holds because they point at the string literals of kApiRows.
    static const std::unordered_map<std::string_view, uint32_t> index = [] {
        std::unordered_map<std::string_view, uint32_t> out;
        // The first row of a name creates its entry as 0, and further rows add their bits.
        // LoadBackgroundSprite has a Core row and a Game row, so its mask ends with both bits set;
        // a plain assignment would keep only the Game bit, and bind_table would then refuse the
        // name under Core.
        for (const ApiRow& row : kApiRows) out[row.name] |= family_bit(row.family);
        return out;
    }();
    return index;
}

// Lua hands a C function nothing but the state, so the host and the body travel as upvalues 1 and
// 2 of the closure, the order in which api_trampoline reads them. Both are raw pointers that Lua
// does not own: the host has to stay at this address for as long as its state can call the
// function.
void bind(LuaHost& host, const char* name, ApiBody body) {
    lua_State* L = host.L;
    lua_pushlightuserdata(L, &host);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(body));
    lua_pushcclosure(L, api_trampoline, 2);
    // Replaces whatever the global held before, which is how a body takes over from a stub. The
    // call also pops the closure, so the stack is as high afterwards as it was on entry.
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// Binds a table after checking every name of it, so that a refused table binds nothing.
void bind_table(LuaHost& host, ApiFamily family, std::span<const ApiBinding> bindings) {
    for (const ApiBinding& b : bindings) {
        auto it = families_by_name().find(b.name);
        // Refuses a name that has no row as well as one whose rows belong to other families.
        // LoadBackgroundSprite passes under Core or Game but throws under Entity. The end() test
        // has to come first, because there is no mask to read when the name was not found.
        if (it == families_by_name().end() || !(it->second & family_bit(family)))
            throw std::logic_error(std::string("not a name of the family it is bound under: ") + b.name);
    }
    // Goes through register_function rather than straight to bind, so that each name also counts
    // in generation and is recorded as a built-in. A name repeated within the table keeps its last
    // body.
    for (const ApiBinding& b : bindings) host.register_function(b.name, b.body);
}

// Binds the tables listed for the family in kOwnTables. A family without an entry there binds
// nothing and raises no error; bind_api is the way in for a table that the caller supplies.
void bind_own_family(LuaHost& host, ApiFamily family) {
    for (const OwnTable& table : kOwnTables)
        if (table.family == family) bind_table(host, family, table.bindings());
}

}  // namespace

// The span views the static table, so it stays valid for the whole run. A name can occur in more
// than one row, so a reader looking for a single row has to compare the family too.
std::span<const ApiRow> api_rows() { return kApiRows; }

// The names that get a stub, each once, in the order of their first marked row. The list is built
// on the first call and shared by reference afterwards, so every host is stubbed from the same
// names.
const std::vector<std::string>& api_stub_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ApiRow& row : kApiRows) {
            // Names such as print_error are left out here, so until a body is bound their global
            // stays nil and calling it is a Lua error rather than a counted stub call.
            if (!row.in_stub_table) continue;
            bool seen = false;
            // A name with rows in two families must not be listed twice.
            // GameIsModeFullyDeterministic is taken from its Core row and skipped at its
            // BiomeModifier row. The scan is linear, which keeps the order of the rows and is paid
            // only once.
            for (const std::string& n : out) seen = seen || n == row.name;
            if (!seen) out.push_back(row.name);
        }
        return out;
    }();
    return names;
}

// The single entry point from Lua into the bound bodies. It recovers the host and the body from
// the upvalues set by bind, runs the body, and turns a C++ exception into a Lua error, so that a
// script can catch it with pcall and it does not travel on through the interpreter.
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
        // Only noted here and raised below: lua_error does not return, and calling it inside the
        // handler would leave the handler by Lua's unwinding while the caught exception is still
        // being handled.
        failed = true;
    }
    if (failed) {
        // The script sees this fixed text whatever the exception was; its own message is not
        // passed on. Anything the body had already pushed is dropped as the error unwinds the
        // call.
        lua_pushstring(L, "C++ exception");
        return lua_error(L);
    }
    // The body's count tells Lua how many values from the top of the stack are the results, so a
    // body that returns the wrong number gives the script wrong or missing values.
    return results;
}

// Stands in for a listed function that has no body yet. It ignores its arguments and returns no
// results, so a script that assigns the result gets nil and carries on; the call leaves its trace
// only in the host's stub_calls.
int api_stub(lua_State* L) {
    auto* host = static_cast<LuaHost*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    // A name not seen before starts at 0, so two calls of a stubbed GuiCreate leave the count at
    // 2, which print_api_reports shows as "unimplemented: GuiCreate x2". The fallback to an empty
    // name keeps a null pointer from becoming a map key.
    ++host->stub_calls[name ? name : ""];
    return 0;
}

// Binds one name and makes the new function the recorded built-in. It does not check the name
// against the list of rows; bind_table does that before calling here. Generation goes up on every
// call, also when the name was bound before.
void LuaHost::register_function(const char* name, int (*body)(LuaHost*, lua_State*)) {
    ++generation;
    bind(*this, name, body);
    // The engine's own binding is the stock value that the built-ins check compares against.
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    // The value just read back lies on top of the stack for this call, so it has to come after
    // bind; earlier it would find the stub or the previous body. The pop that follows restores the
    // stack.
    record_builtin(*this, name);
    lua_pop(L, 1);
}

// Sets up the globals of a host in three steps: stubs for the marked names of all families, then
// the core bodies, then the mod bodies. Stubs go first because they would otherwise overwrite the
// bodies. Names of families bound later, such as GuiCreate, stay on their stubs until then.
void LuaHost::register_core_api() {
    for (const std::string& name : api_stub_names()) {
        // Upvalue 1 is the host and upvalue 2 the name, as api_stub expects. The closure is set
        // directly, not through register_function, so a stub is neither recorded as a built-in nor
        // counted in generation.
        lua_pushlightuserdata(L, this);
        lua_pushstring(L, name.c_str());
        lua_pushcclosure(L, api_stub, 2);
        lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
    }
    bind_own_family(*this, ApiFamily::Core);
    // Binding the core family is part of building the host, not a change a script could have seen.
    generation = 0;
    // Comes after the reset, so the mod bindings do count: generation leaves this function equal
    // to the number of names in mod_api.
    register_mod_api();
}

void LuaHost::register_mod_api() { bind_own_family(*this, ApiFamily::Mod); }

// Reads the live globals rather than the list of rows, so the answer reflects what has been bound,
// or assigned by a script, up to this call. Called before the later families are bound, it still
// reports their names.
std::vector<std::string> LuaHost::unimplemented_api_names() {
    std::vector<std::string> out;
    for (const std::string& name : api_stub_names()) {
        lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
        // lua_tocfunction gives the C function beneath a closure whatever its upvalues are, so one
        // comparison recognises the stub of any name. A bound name yields api_trampoline, and a
        // Lua function or nil yields a null pointer, so neither is reported.
        if (lua_tocfunction(L, -1) == api_stub) out.push_back(name);
        lua_pop(L, 1);
    }
    return out;
}

// Two independent reports, each tied to a switch and a frame number. The caller passes the current
// frame, and nothing here remembers what was printed, so calling twice with the same frame prints
// twice.
void print_api_reports(LuaHost& host, int frame) {
    const LuaSwitches& switches = lua_switches();
    if (frame == 1 && switches.stub_list)
        for (const std::string& name : host.unimplemented_api_names()) std::printf("stub: %s%c", name.c_str(), '\n');
    // The switch holds the frame to report at: set to 600, it prints once frame 600 is passed in
    // and stays silent at 599 and 601. The counts cover all stub calls of the host so far, not
    // just those of that frame.
    if (switches.missing && *switches.missing == frame)
        for (const auto& [name, count] : host.stub_calls) std::printf("unimplemented: %s x%d\n", name.c_str(), count);
}

// The one rule for which families belong on which kind of host. bind_api enforces it,
// bind_host_kind_families selects by it, and stub_names_when_complete predicts from it, so a
// change here shifts all three together.
bool host_kind_binds(LuaHostKind kind, ApiFamily family) {
    switch (family) {
    case ApiFamily::Core:
    case ApiFamily::Entity:
    // These three families belong on every kind of host, so their names never count as left on a
    // stub in stub_names_when_complete.
    case ApiFamily::Mod: return true;
    case ApiFamily::Game: return kind == LuaHostKind::Mod || kind == LuaHostKind::EntityRuntime;
    case ApiFamily::Biome:
        return kind == LuaHostKind::Mod || kind == LuaHostKind::EntityRuntime || kind == LuaHostKind::BiomeModifier;
    // Exclusive in both directions: other kinds of host refuse the gun names, and a gun host
    // refuses the Game and Biome families.
    case ApiFamily::Gun: return kind == LuaHostKind::Gun;
    case ApiFamily::BiomeModifier: return kind == LuaHostKind::BiomeModifier;
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators will point
    // here when a family is added. This line answers for values outside the enumeration: they are
    // bound nowhere.
    return false;
}

// Binds a table supplied by the caller. The kind is checked before anything is touched, and
// bind_table then checks the names, so either refusal throws with the host's globals unchanged.
void bind_api(LuaHost& host, LuaHostKind kind, ApiFamily family, std::span<const ApiBinding> bindings) {
    if (!host_kind_binds(kind, family))
        throw std::logic_error("a family bound on a kind of host that does not bind it");
    bind_table(host, family, bindings);
}

void bind_host_kind_families(LuaHost& host, LuaHostKind kind) {
    // Core and Mod are not in this list because register_core_api binds them. For a BiomeModifier
    // host the test passes Biome and BiomeModifier and skips Game and Gun. BiomeModifier stands
    // last so that its replacements would win over a name bound by an earlier family.
    for (ApiFamily family : {ApiFamily::Biome, ApiFamily::Game, ApiFamily::Gun, ApiFamily::BiomeModifier})
        if (host_kind_binds(kind, family)) bind_own_family(host, family);
}

// Works out from the list alone, without a host, which names would still be stubs if every family
// allowed for the kind had bound all its rows. Comparing it with unimplemented_api_names of a real
// host separates names that are out of place on that kind from names that merely lack a body.
std::vector<std::string> stub_names_when_complete(LuaHostKind kind) {
    std::vector<std::string> out;
    for (const std::string& name : api_stub_names()) {
        bool bound = false;
        // One row with an allowed family is enough. StatsGlobalGetValue counts as bound on a Gun
        // host through its Entity row, although its BiomeModifier row does not apply there.
        // BeginProjectile has only a Gun row, so it is listed for a Mod host and not for a Gun
        // host.
        for (const ApiRow& row : kApiRows) bound = bound || (name == row.name && host_kind_binds(kind, row.family));
        if (!bound) out.push_back(name);
    }
    return out;
}

}  // namespace kr
