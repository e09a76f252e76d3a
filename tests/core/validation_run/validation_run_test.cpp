#include <vulkan/vulkan.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "../program_run.h"

namespace {

constexpr const char* kLayer = "VK_LAYER_KHRONOS_validation";

const std::string kArchive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();

bool layer_installed() {
    uint32_t n = 0;
    if (vkEnumerateInstanceLayerProperties(&n, nullptr) != VK_SUCCESS) return false;
    std::vector<VkLayerProperties> layers(n);
    if (vkEnumerateInstanceLayerProperties(&n, layers.data()) != VK_SUCCESS) return false;
    for (const VkLayerProperties& l : layers)
        if (std::string(l.layerName) == kLayer) return true;
    return false;
}

// The layer's settings: every kind of report but the best-practice advice,
// synchronization checks on, logged to standard output. The information level
// is there for the layer's start-up line, which shows it ran with this file.
void write_layer_settings(const fs::path& file) {
    std::ofstream out(file);
    out << "khronos_validation.report_flags = error,warn,perf,info\n"
           "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
           "khronos_validation.log_filename = stdout\n"
           "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n";
}

// The layer's errors and warnings, one line each: "Validation Error: [ VUID-... ] ...".
std::vector<std::string> validation_messages(const std::string& text) {
    static const std::regex message("Validation (Error|Warning|Performance Warning): \\[[^\n]*");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), message); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// 30 frames of the demo as run.sh runs it, the click at frame 30 casting the
// starter wand's spark, without a single message of the validation layer.
TEST(ValidationRun, DemoThirtyFramesHasNoMessages) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (!layer_installed()) GTEST_SKIP() << kLayer << " is not installed (Debian: vulkan-validationlayers)";
    const kr::test::ScratchFolder scratch("kr_validation_run");
    write_layer_settings(scratch / "vk_layer_settings.txt");
    std::vector<std::string> env = display_environment(scratch.path());
    // Where the layer was found for this test, the program finds it too.
    for (const char* name : {"VK_LAYER_PATH", "VK_ADD_LAYER_PATH"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    env.insert(env.end(), {std::string("VK_INSTANCE_LAYERS=") + kLayer,
                           "VK_LAYER_SETTINGS_PATH=" + (scratch / "vk_layer_settings.txt").string()});
    for (const std::string& e : run_sh_environment()) env.push_back(e);
    const ProgramRun run =
        run_program({kProgram.string(), kArchive, "--frames", "30", "--shot", (scratch / "castprobe.png").string()},
                    env, scratch.path());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("UNASSIGNED-khronos-validation-createinstance-status-message"), std::string::npos)
        << "the validation layer did not start with the test's settings:\n"
        << run.out << run.err;
    ASSERT_NE(run.out.find("frame 30: cast 1 projectile(s)"), std::string::npos) << run.out;
    const std::vector<std::string> messages = validation_messages(run.out + run.err);
    std::string listed;
    for (const std::string& m : messages) listed += m + "\n";
    EXPECT_TRUE(messages.empty()) << messages.size() << " validation message(s):\n" << listed;
}

}  // namespace
