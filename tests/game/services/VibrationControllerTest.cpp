// The vibration service over a recording haptics device: every pulse reaches the device only while
// the player's setting allows it.

#include "game/services/VibrationController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Preferences.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/AnimationVibration.h"
#include "game/services/SoundManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm {
namespace {

// Stands in for the phone's vibrator and turns each request into a line of text, so that the tests
// can compare both the calls and their order.
struct Device : Haptics {
    std::vector<std::string> calls;
    bool HasVibrator() const override { return true; }
    void Vibrate(std::int64_t ms) override { calls.push_back("pulse " + std::to_string(ms)); }
    // Notes the length of the pattern and the repeat index but not the durations, so {0, 30, 50,
    // 30} with -1 becomes "pattern 4 -1".
    void Vibrate(std::span<const std::int64_t> pattern, int repeat) override {
        calls.push_back("pattern " + std::to_string(pattern.size()) + " " + std::to_string(repeat));
    }
    void Cancel() override { calls.push_back("cancel"); }
};

// Puts the recording device and a fresh player storage behind the static service. Both are
// installed as plain pointers to members, so the destructor takes them out before the members die.
class Vibration : public ::testing::Test {
protected:
    Vibration() : prefs(dir.Path() / "prefs.json"), storage(&prefs) {
        Haptics::Install(&device);
        VibrationController::SetPlayerStorage(&storage);
    }
    ~Vibration() override {
        VibrationController::SetPlayerStorage(nullptr);
        Haptics::Install(nullptr);
    }
    // Calls each overload once, then Cancel. The form without arguments shows up as a pulse of 30
    // ms.
    void EveryForm() {
        const std::int64_t pattern[] = {0, 30, 50, 30};
        VibrationController::Vibrate();
        VibrationController::Vibrate(30);
        VibrationController::Vibrate(pattern, -1);
        VibrationController::Cancel();
    }

    // The order of these members matters: the preferences file lies in the folder, and the storage
    // is built on the preferences.
    test::TempDir dir;
    Preferences prefs;
    PlayerStorage storage;
    Device device;
};

TEST_F(Vibration, TwoQuickPressesAreTwoSeparatePulses) {
    VibrationController::Vibrate(VibrationController::PulseMilliseconds);
    VibrationController::Vibrate(VibrationController::PulseMilliseconds);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"pulse 30", "pulse 30"}));
}

TEST_F(Vibration, ThePlayersSettingGatesEveryPulseButNotCancel) {
    EveryForm();
    EXPECT_EQ(device.calls, (std::vector<std::string>{"pulse 30", "pulse 30", "pattern 4 -1", "cancel"}));

    device.calls.clear();
    storage.ConcretePlayer().SetVibrationtatus(false);
    EveryForm();
    // Cancel still gets through with the setting off, so a vibration that is already running can
    // be stopped.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(VibrationController::HasVibrator()) << "the device still has one";

    device.calls.clear();
    storage.ConcretePlayer().SetVibrationtatus(true); // switched back on in the settings
    VibrationController::Vibrate(30);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"pulse 30"}));
}

TEST_F(Vibration, EmptyRequestsReachNoDevice) {
    // Zero, a negative length and an empty pattern are dropped before the device, although the
    // setting allows vibration.
    VibrationController::Vibrate(0);
    VibrationController::Vibrate(-5);
    VibrationController::Vibrate(std::span<const std::int64_t>{}, 0);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(Vibration, TheBoxAnimationPulsesAndPlaysTheBoxSound) {
    std::vector<SoundType> sounds;
    // Listens to the event directly, as there is no sound manager in this test. The listener holds
    // a reference to a local vector and the event is static, so it has to be removed before the
    // test returns.
    SoundManager::PlaySomeSoundOnce.AddListener(this, [&](SoundType s) { sounds.push_back(s); });
    Scene scene;
    auto* cue = scene.CreateGameObject("Box")->AddComponent<AnimationVibration>();
    cue->AnimationVibrationAction();
    // The second cue runs with vibration off: two sounds are expected but one pulse.
    storage.ConcretePlayer().SetVibrationtatus(false);
    cue->AnimationVibrationAction();
    SoundManager::PlaySomeSoundOnce.RemoveListener(this);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"pulse 30"}));
    EXPECT_EQ(sounds, (std::vector<SoundType>{SoundType::Box, SoundType::Box}))
        << "the sound is not the vibration's to gate";
}

} // namespace
} // namespace jm
