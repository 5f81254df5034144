/*
 * Runs whole applications through RunApplication, headless except in the last test, and checks
 * frame counts, drawing, quitting, pausing, pointer routing, the data folder and the exit code. A
 * setup callback fills the scene before the loop starts, and some tests also queue SDL events
 * there. Where callbacks matter, a Probe records them during the run and a ProbeReport copies the
 * record into a ProbeResult on the test's stack at quit. Assertions therefore read the ProbeResult
 * after RunApplication returns and leave the Probe alone.
 */
#include "engine/core/GameObject.h"
#include "engine/image/Png.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/sdl/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "support/TempDir.h"

#include <SDL2/SDL.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace jm {
namespace {

struct Probe : Component {
    int frames = 0;
    std::vector<bool> pauses;
    bool quit = false;
    void Update() override { ++frames; }
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnApplicationQuit() override { quit = true; }
};

// Holds plain values only, so it stays valid after the scene and its components are gone.
struct ProbeResult {
    int frames = 0;
    std::vector<bool> pauses;
    bool quit = false;
};

// Copies what a probe saw out of the scene before the scene is torn down.
struct ProbeReport : Component {
    Probe* probe = nullptr;
    ProbeResult* out = nullptr;
    // Quit is written as a literal true rather than read from the probe, because the probe's own
    // quit handler may not have run yet. If this handler is never called, the result keeps its
    // defaults of 0 frames and false.
    void OnApplicationQuit() override { *out = {probe->frames, probe->pauses, true}; }
};

MeshRenderer* AddMesh(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, const Vector3& position,
                      const Vector3& euler = Vector3(0.0f)) {
    GameObject* go = scene.CreateGameObject(name);
    go->GetTransform().SetPosition(position);
    go->GetTransform().SetEulerAngles(euler);
    go->AddComponent<MeshFilter>(std::move(mesh));
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}

// A few lit meshes on a table: enough to see lighting, translucency and shadows work.
void BuildLookScene(Scene& scene) {
    GameObject* cameraObject = scene.CreateGameObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    // From a height of 7.5, a 50 degree downward tilt meets the table about 6.3 units ahead, at z
    // = -0.2, so the view is centred close to the origin.
    cameraObject->GetTransform().SetPosition({0, 7.5f, -6.5f});
    cameraObject->GetTransform().SetEulerAngles({50, 0, 0});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetFieldOfView(50);
    camera->SetBackgroundColor(Color(0.93f, 0.86f, 0.78f));

    GameObject* key = scene.CreateGameObject("Key light");
    key->GetTransform().SetEulerAngles({55, -30, 0});
    auto* keyLight = key->AddComponent<Light>();
    keyLight->SetColor(Color(1.0f, 0.96f, 0.9f));
    keyLight->SetIntensity(0.85f);
    keyLight->SetShadows(LightShadows::Soft);
    keyLight->SetShadowRadius(5);
    keyLight->SetShadowSoftness(2.5f);
    GameObject* fill = scene.CreateGameObject("Fill light");
    fill->GetTransform().SetEulerAngles({30, 150, 0});
    auto* fillLight = fill->AddComponent<Light>();
    fillLight->SetColor(Color(0.75f, 0.85f, 1.0f));
    fillLight->SetIntensity(0.3f);

    auto wood = Texture2D::Create(64, 64, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Grain stays within 0 to 1, so red runs from 0.62 to 0.72 and blue from 0.22 to 0.25,
            // and the wood is warm at every pixel. The inner sine shifts each row's stripes by up
            // to 2 radians, which makes them wavy.
            const float grain = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 0.9f +
                                                       std::sin(static_cast<float>(y) * 0.2f) * 2.0f);
            wood->SetPixel(
                x, y, ToColor32(Color(0.62f + 0.1f * grain, 0.40f + 0.06f * grain, 0.22f + 0.03f * grain)));
        }
    // The texture is tiled 3 x 3 over the table below, so coordinates past 1 have to wrap round.
    wood->SetWrapMode(WrapMode::Repeat);
    wood->Apply();
    auto table = Material::Create("Lit");
    table->SetMainTexture(wood);
    table->SetTextureScale("_MainTex", {3, 3});
    AddMesh(scene, "table", Primitives::Plane(14, 14), table, {0, 0, 0});

    auto red = Material::Create("Standard");
    red->SetMainColor(Color(0.95f, 0.15f, 0.2f, 1));
    // The centre height equals the radius of 0.9, so the ball just touches the table at y = 0. The
    // block below does the same with half its height, 0.45.
    AddMesh(scene, "jelly ball", Primitives::Sphere(0.9f), red, {-1.3f, 0.9f, 0.2f});
    auto green = Material::Create("Standard");
    green->SetMainColor(Color(0.25f, 0.85f, 0.3f, 1));
    AddMesh(scene, "jelly block", Primitives::Box({1.6f, 0.9f, 1.6f}), green, {1.3f, 0.45f, -0.2f},
            {0, 25, 0});
    auto plastic = Material::Create("Lit");
    plastic->SetMainColor(Color(0.3f, 0.55f, 0.95f));
    plastic->SetFloat("_Glossiness", 0.7f);
    plastic->SetFloat("_SpecStrength", 0.6f);
    AddMesh(scene, "barrel", Primitives::Cylinder(0.35f, 2.2f), plastic, {0.0f, 0.5f, 2.2f}, {0, 0, 90});
    auto blob = Material::Create("BlobShadow");
    // Lies under the ball, at the same x and z, and 0.01 above the table so that the two flat
    // surfaces don't fight over depth.
    AddMesh(scene, "blob", Primitives::Plane(2.4f, 2.4f), blob, {-1.3f, 0.01f, 0.2f});
}

// The fixed step of 0.02 keeps a run independent of how fast the machine is. A frame count of 0 is
// allowed: the setup callback still runs.
AppConfig HeadlessConfig(long frames) {
    AppConfig config;
    config.headless = true;
    config.frames = frames;
    config.fixedDt = 0.02f;
    // A variable that is set but empty still replaces the default content folder; only an unset
    // one leaves it.
    if (const char* content = std::getenv("JM_CONTENT_DIR")) config.contentDir = content;
    return config;
}

TEST(SdlApp, HeadlessRunsNFramesAndWritesTheLastOneAsPng) {
    test::TempDir dir;
    AppConfig config = HeadlessConfig(4);
    config.screenshot = dir / "frame.png";
    ProbeResult result;
    const int code = RunApplication(config, [&](Scene& scene, Platform& platform) {
        EXPECT_TRUE(platform.Headless());
        BuildLookScene(scene);
        GameObject* go = scene.CreateGameObject("probe");
        auto* report = go->AddComponent<ProbeReport>();
        report->probe = go->AddComponent<Probe>();
        // The callback captures by reference and the report keeps this address until quit, so the
        // result has to be declared outside and outlive the run.
        report->out = &result;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result.frames, 4);
    EXPECT_TRUE(result.quit);

    const auto image = LoadPng(config.screenshot);
    ASSERT_TRUE(image);
    // The config sets no size, so 540 x 960 is the default one. The pointer test further down
    // relies on the same numbers.
    EXPECT_EQ(image->width, 540);
    EXPECT_EQ(image->height, 960);
    // Opaque, and not the camera's background at the table in the lower middle.
    const std::uint8_t* table = image->PixelAt(270, 900);
    EXPECT_EQ(table[3], 255);
    EXPECT_GT(table[0], table[2]) << "the wooden table is warm";
    // Keeps a copy outside the temporary directory for looking at by eye. The folder must exist
    // already, and overwriting is allowed because copy_file would otherwise throw on the second
    // run.
    if (const char* keep = std::getenv("JM_KEEP_SCREENSHOTS"))
        std::filesystem::copy_file(config.screenshot, std::filesystem::path(keep) / "sdl-app-look.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST(SdlApp, HeadlessRunCanDrawOnlyEveryNthFrameAndStillDrawsItsLast) {
    test::TempDir dir;
    AppConfig config = HeadlessConfig(10);
    config.drawEvery = 4;
    config.screenshot = dir / "frame.png";
    ProbeResult result;
    int drawn = 0;
    const int code = RunApplication(config, [&](Scene& scene, Platform&) {
        BuildLookScene(scene);
        // Counts renders of the camera, which is how drawn frames are told from frames that only
        // run logic. The look scene has to be built first, since Main finds its camera by tag and
        // would return null in an empty scene.
        Camera::Main(scene)->AddAfterRenderCallback([&drawn](Camera&) { ++drawn; });
        GameObject* go = scene.CreateGameObject("probe");
        auto* report = go->AddComponent<ProbeReport>();
        report->probe = go->AddComponent<Probe>();
        report->out = &result;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result.frames, 10) << "every frame runs its logic";
    EXPECT_EQ(drawn, 4) << "frames 0, 4 and 8 are drawn, and the last";
    const auto image = LoadPng(config.screenshot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->PixelAt(270, 900)[3], 255) << "the screenshot is of a drawn frame";
}

// SIGHUP used to end the game without the quit-time save.
TEST(SdlApp, QuitSignalsEndTheLoopThroughApplicationQuit) {
    struct Raiser : Component {
        int number = 0;
        int frames = 0;
        void Update() override {
            // A raised signal is handled before raise returns, so frame 3 still finishes and the
            // loop must stop before a fourth. With no handler installed, the default action would
            // end the whole test process.
            if (++frames == 3) ::raise(number);
        }
    };
    // The runs share one process, so a quit request left over from one signal would show up as
    // fewer than 3 frames in the next.
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ProbeResult result;
        // The limit of 200 only stops a run whose signal was ignored. Such a run could also end
        // with code 0 and a quit callback, so the count of 3 frames is the telling check.
        const int code = RunApplication(HeadlessConfig(200), [&](Scene& scene, Platform&) {
            GameObject* go = scene.CreateGameObject("probe");
            auto* report = go->AddComponent<ProbeReport>();
            report->probe = go->AddComponent<Probe>();
            report->out = &result;
            go->AddComponent<Raiser>()->number = number;
        });
        EXPECT_EQ(code, 0) << number;
        EXPECT_TRUE(result.quit) << number;
        EXPECT_EQ(result.frames, 3) << number;
    }
}

TEST(SdlApp, PointerEventsAreOneStreamWithFirstRefusalAndFocusLossPauses) {
    std::vector<std::string> seen;
    ProbeResult result;
    const int code = RunApplication(HeadlessConfig(2), [&](Scene& scene, Platform& platform) {
        // The "canvas" takes presses on the left half, the "world" takes the rest.
        platform.AddPointerListener(
            {[&](int id, const Vector2& p) {
                 // 270 is half the default width of 540. Returning false offers the press to the
                 // next listener, while returning true claims the pointer, and its moves and
                 // release then go to this listener wherever they happen.
                 if (p.x >= 270) return false;
                 seen.push_back("canvas down " + std::to_string(id));
                 return true;
             },
             [&](int id, const Vector2&) { seen.push_back("canvas move " + std::to_string(id)); },
             [&](int id, const Vector2&) { seen.push_back("canvas up " + std::to_string(id)); }});
        platform.AddPointerListener(
            {[&](int id, const Vector2& p) {
                 seen.push_back("world down " + std::to_string(id) + " at " +
                                std::to_string(static_cast<int>(p.x)) + "," +
                                std::to_string(static_cast<int>(p.y)));
                 return true;
             },
             [&](int id, const Vector2&) { seen.push_back("world move " + std::to_string(id)); },
             [&](int id, const Vector2&) { seen.push_back("world up " + std::to_string(id)); }});
        GameObject* go = scene.CreateGameObject("probe");
        auto* report = go->AddComponent<ProbeReport>();
        report->probe = go->AddComponent<Probe>();
        report->out = &result;

        // SDL copies the event into its queue, so one variable can be changed and pushed again.
        // The events wait there until the loop first pumps them.
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 100;
        push(e); // left half: the canvas takes it
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 400;
        e.motion.y = 100;
        push(e); // still the canvas's press, though now over the world
        // SDL_Event is a union, and the motion fields written above leave the button number in
        // place, so only the type and x need changing for the release.
        e.type = SDL_MOUSEBUTTONUP;
        e.button.x = 400;
        push(e);
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.which = SDL_TOUCH_MOUSEID; // a click made up from a touch: ignored
        e.button.button = SDL_BUTTON_LEFT;
        push(e);
        e = {};
        e.type = SDL_FINGERDOWN;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = 1234;
        // Finger positions are fractions of the window measured from its top left, while listeners
        // get pixels with y counted from the bottom: 0.75 * 540 = 405 and (1 - 0.25) * 960 = 720.
        e.tfinger.x = 0.75f;
        e.tfinger.y = 0.25f;
        push(e);                               // right half: the world takes it, as pointer 0
        e.tfinger.touchId = SDL_MOUSE_TOUCHID; // a touch made up from a click: ignored
        push(e);
        // The release needs the real touch device again, or it would be ignored like the made-up
        // press before it.
        e.tfinger.touchId = 7;
        e.type = SDL_FINGERUP;
        push(e);
        e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        push(e);
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        push(e);
    });
    EXPECT_EQ(code, 0);
    // The mouse is pointer -1 and the first finger is pointer 0, whatever its SDL finger id. Both
    // made-up presses are missing from the list; had they been accepted, each would have added a
    // line.
    EXPECT_EQ(seen, (std::vector<std::string>{"canvas down -1", "canvas move -1", "canvas up -1",
                                              "world down 0 at 405,720", "world up 0"}));
    EXPECT_EQ(result.pauses, (std::vector<bool>{})) << "lost and regained within one pump: no pause";
    EXPECT_TRUE(result.quit);
}

TEST(SdlApp, FocusLossAndReturnAcrossFramesPauseAndResume) {
    ProbeResult result;
    int frame = 0;
    // Three frames give the loop a chance to pump the gain that is pushed during the second.
    RunApplication(HeadlessConfig(3), [&](Scene& scene, Platform&) {
        struct Pusher : Component {
            int* frame = nullptr;
            // Pushing from Update puts the two events in different frames, so they can't cancel
            // out within one pump as they do in the test above.
            void Update() override {
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                if (*frame == 0) e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                if (*frame == 1) e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
                if (*frame <= 1) SDL_PushEvent(&e);
                ++*frame;
            }
        };
        GameObject* go = scene.CreateGameObject("probe");
        go->AddComponent<Pusher>()->frame = &frame;
        auto* report = go->AddComponent<ProbeReport>();
        report->probe = go->AddComponent<Probe>();
        report->out = &result;
    });
    EXPECT_EQ(result.pauses, (std::vector<bool>{true, false}));
}

TEST(SdlApp, DataFolderIsSdlsPerUserFolderUnlessOverridden) {
    test::TempDir home;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv below may invalidate the pointer from getenv. After that the
    // pointer only tells whether the variable was set.
    const std::string savedXdg = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    unsetenv(DataFolder::EnvironmentVariable);
    for (const bool overridden : {false, true}) {
        // The folder is process-wide state, so it is dropped before each run to make the run
        // choose it anew.
        DataFolder::Reset();
        AppConfig config = HeadlessConfig(0);
        if (overridden) config.dataDir = home / "chosen";
        std::filesystem::path seen;
        EXPECT_EQ(RunApplication(config, [&](Scene&, Platform&) { seen = DataFolder::Path(); }), 0);
        EXPECT_EQ(seen, overridden ? home.Path() / "chosen" : home.Path() / "jellymould");
        EXPECT_TRUE(std::filesystem::is_directory(seen));
    }
    // Later tests in this process must not go on using a path inside the temporary home.
    DataFolder::Reset();
    if (xdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(SdlApp, WithoutADisplayAndWithoutHeadlessItExitsWith2) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // Naming the driver keeps SDL from falling back to another one, and x11 can't open without
    // DISPLAY.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    AppConfig config;
    bool built = false;
    testing::internal::CaptureStderr();
    const int code = RunApplication(config, [&](Scene&, Platform&) { built = true; });
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_VIDEODRIVER");
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(code, 2);
    // The failure has to come before the setup callback, so no scene is built without a window.
    EXPECT_FALSE(built);
    EXPECT_NE(err.find("no display found"), std::string::npos) << err;
    // Exactly one newline means the user gets a single line of explanation.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

} // namespace
} // namespace jm
