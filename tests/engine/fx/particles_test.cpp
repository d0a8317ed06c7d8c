/*
 * Builds particle systems from plist text and checks how they are parsed, emit, move and draw. The
 * usual path is to write a description into the temporary folder, load it by name, add the system
 * to the scene, step the stage and then look at the live particles or the rendered pixels. The
 * steps come from the fixture at 60 a second, so the expected counts follow from whole frames.
 * Pixels are read from the last rendered frame, so a render must come before them. Several tests
 * reuse one burst description and splice other keys into its text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>

#include "engine/core/random.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/plist.h"
#include "engine/gfx/blit.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using testing::Pixel;

// Callers that add keys later cut the text at the first "</dict>", so the body must not contain a
// nested dict: the cut would then land inside it.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>\n";
}

// A short burst: 0.1 s of emission at 200 per second, particles living 0.5 s.
const std::string kBurst = plist(
    "<key>maxParticles</key><integer>100</integer>"
    "<key>duration</key><real>0.1</real>"
    "<key>particleLifespan</key><real>0.5</real><key>particleLifespanVariance</key><real>0.1</real>"
    "<key>angle</key><real>90</real><key>angleVariance</key><real>30</real>"
    "<key>speed</key><real>20</real><key>speedVariance</key><real>5</real>"
    "<key>gravityx</key><real>0</real><key>gravityy</key><real>-10</real>"
    "<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>1</real>"
    "<key>startColorBlue</key><real>1</real><key>startColorAlpha</key><real>1</real>"
    "<key>finishColorAlpha</key><string>1</string>"
    "<key>startParticleSize</key><real>6</real><key>startParticleSizeVariance</key><real>2</real>"
    "<key>finishParticleSize</key><real>-1</real>"
    "<key>sourcePositionVariancex</key><real>3</real>"
    "<key>emitterType</key><integer>0</integer>"
    "<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>771</integer>");

class ParticlesTest : public testing::GfxTest {
  protected:
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Flattens each live particle to four floats, so size() / 4 is the particle count. Two runs
    // are equal only if the values and the order of the particles match exactly.
    std::vector<float> snapshot(const ParticleSystem& ps) {
        std::vector<float> v;
        for (const Particle& p : ps.emitter().particles()) v.insert(v.end(), {p.x, p.y, p.size, p.life});
        return v;
    }
};

TEST_F(ParticlesTest, TextureIsLookedUpBesideTheDescriptionOnly) {
    // A picture outside the asset folder, and one of the same name beside the description.
    std::filesystem::path outside = dir.parent_path() / (dir.filename().string() + "_outside");
    std::filesystem::create_directories(outside);
    Pictures::setAssetFolder((outside).string());
    writePicture("spark.png", 4, 4, [](int, int) { return Pixel{255, 0, 0, 255}; });
    Pictures::setAssetFolder(dir.string());
    std::filesystem::create_directories(dir / "fx");
    writePicture("fx/spark.png", 4, 4, [](int, int) { return Pixel{0, 0, 255, 255}; });
    // The texture is named by an absolute path, by a path climbing out of the asset folder, and by
    // bare name. From fx, "../../" passes the asset folder and reaches its parent, where the
    // outside folder stands.
    const std::string named[] = {(outside / "spark.png").string(),
                                 "../../" + outside.filename().string() + "/spark.png", "spark.png"};
    for (const std::string& texture : named) {
        SCOPED_TRACE(texture);
        // Cuts the closing tags off the burst, adds one key and closes the document again, so the
        // texture name is the only difference between the rows.
        write("fx/burst.plist", kBurst.substr(0, kBurst.find("</dict>")) +
                                    "<key>textureFileName</key><string>" + texture +
                                    "</string></dict></plist>\n");
        auto ps = ParticleSystem::create("fx/burst.plist");
        ASSERT_TRUE(ps->texture());
        // The value reads as alpha, red, green, blue, so this is opaque blue.
        EXPECT_EQ(ps->texture()->pixel(0, 0), 0xff0000ffu) << "the blue one beside the description";
    }
    std::filesystem::remove_all(outside);
}

TEST_F(ParticlesTest, DescriptionKeysAreRead) {
    std::string error;
    // Loading has two stages, text to a tree and tree to a description. Each is asserted, because
    // the later checks mean nothing if one of them failed.
    auto root = parsePlist(kBurst, &error);
    ASSERT_TRUE(root) << error;
    ParticleDescription d;
    ASSERT_TRUE(ParticleDescription::fromPlist(*root, d, &error)) << error;
    EXPECT_EQ(d.maxParticles, 100);
    EXPECT_FLOAT_EQ(d.duration, 0.1f);
    EXPECT_FLOAT_EQ(d.lifespan, 0.5f);
    EXPECT_FLOAT_EQ(d.angleVariance, 30);
    EXPECT_FLOAT_EQ(d.gravityY, -10);
    EXPECT_FLOAT_EQ(d.finishColor.a, 1) << "a number written as a string";
    EXPECT_FLOAT_EQ(d.finishSize, -1);
    EXPECT_EQ(d.emitter, ParticleDescription::Emitter::Gravity);
    EXPECT_EQ(d.blendDestination, 771);
}

TEST_F(ParticlesTest, BurstIsRepeatableForASeed) {
    write("burst.plist", kBurst);
    // Seeding comes before the system is created, so every random draw of the run follows from the
    // seed. The node is removed at the end, so the next run does not step two systems that share
    // the generator.
    auto run = [&](uint64_t seed) {
        random::seed(seed);
        auto* ps = scene->addChild(ParticleSystem::create("burst.plist"));
        ps->setPosition(20, 20);
        // Stopped before the first step, the system must stay empty for 12 frames. resetSystem
        // then has to start a full burst, not carry on a used-up one.
        ps->stopSystem();
        advance(0.2);
        EXPECT_EQ(ps->particleCount(), 0) << "stopped at once: nothing emitted";
        ps->resetSystem();
        EXPECT_TRUE(ps->isActive());
        // 15 frames outlast the 0.1 s of emission but not the shortest life, 0.5 - 0.1 = 0.4 s.
        // Nothing has died yet, so the snapshot holds the whole burst.
        advance(0.25);
        EXPECT_FALSE(ps->isActive()) << "a 0.1 s system stops by itself";
        EXPECT_EQ(dumpNode(*ps)["active"], false);
        auto shot = snapshot(*ps);
        ps->removeFromParent();
        return shot;
    };
    auto a = run(7), b = run(7), c = run(8);
    EXPECT_FALSE(a.empty());
    // 200 per second while the system runs: 0.1 s, up to the frame that passes it.
    EXPECT_GE(a.size() / 4, 20u);
    // 200 per second is 3.33 a frame: six frames give 20, and a seventh, if rounding lets it
    // through, gives 23.3. The upper bound of 24 leaves room for that frame.
    EXPECT_LE(a.size() / 4, 24u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticlesTest, RestartGivesAnotherBurstAndParticlesDraw) {
    write("burst.plist", kBurst);
    random::seed(1);
    auto* ps = scene->addChild(ParticleSystem::create("burst.plist"));
    ps->setPosition(20, 20);
    advance(0.1);
    EXPECT_GT(ps->particleCount(), 0);
    render();
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) lit += at(x, y).r > 100;
    EXPECT_GT(lit, 10) << "white discs without a texture";
    // The last particle is born at about 0.1 s and lives at most 0.6 s, so one more second is
    // enough to empty the system.
    advance(1.0);
    EXPECT_EQ(ps->particleCount(), 0) << "all lived out";
    ps->resetSystem();
    advance(0.1);
    EXPECT_GT(ps->particleCount(), 0);

    // A textured system: the texture's shape in the particle colour.
    writePicture("dot.png", 8, 8, [](int, int) { return Pixel{255, 255, 255, 255}; });
    write("textured.plist", kBurst.substr(0, kBurst.find("</dict>")) +
                                "<key>textureFileName</key><string>dot.png</string></dict></plist>\n");
    auto* textured = scene->addChild(ParticleSystem::create("textured.plist"));
    textured->setPosition(20, 20);
    // The first system was restarted just above and would still light pixels here. With it gone,
    // the count below can come only from the textured one.
    ps->removeFromParent();
    advance(0.05);
    render();
    lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) lit += at(x, y).r > 100;
    EXPECT_GT(lit, 10);
    EXPECT_TRUE(warnings.empty());

    // Stamped straight into the frame at whole pixels, the particles cover what cairo's own
    // drawing covers.
    blit::setEnabled(false);
    // No step lies between this frame and the one render() kept, so both show the same particles
    // and differ only in how they are drawn. The switch is global and goes back on at once, so
    // that later tests draw the usual way.
    cairo_surface_t* viaCairo = Renderer::shared().renderFrame();
    blit::setEnabled(true);
    long direct = 0, cairo = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            direct += testing::pixelOf(frame, x, y).r;
            cairo += testing::pixelOf(viaCairo, x, y).r;
        }
    cairo_surface_destroy(viaCairo);
    // Compares the summed red of the two frames, not pixel by pixel: a particle moved to a whole
    // pixel shifts its edges but keeps about the same total. A tenth of cairo's sum is allowed.
    EXPECT_NEAR(static_cast<double>(direct), static_cast<double>(cairo), cairo * 0.1);
}

TEST_F(ParticlesTest, EmittedParticlesStayPutWhenTheSystemMovesUnlessGrouped) {
    // At 100 per second the limit of 5 is reached within 0.05 s, and lives of 10 s outlast the
    // test. No speed or gravity is given, so a particle changes place only if its system carries
    // it. The duration of -1 keeps the system running until it is stopped.
    write("still.plist",
          plist("<key>maxParticles</key><integer>5</integer><key>duration</key><real>-1</real>"
                "<key>particleLifespan</key><real>10</real><key>emissionRate</key><real>100</real>"
                "<key>startParticleSize</key><real>6</real>"
                "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real>"));
    for (auto type : {ParticleSystem::PositionType::Free, ParticleSystem::PositionType::Grouped}) {
        bool free = type == ParticleSystem::PositionType::Free;
        SCOPED_TRACE(free ? "free" : "grouped");
        // Drops the system of the previous pass, whose particles would otherwise still light the
        // points checked below.
        scene->removeAllChildren();
        auto* holder = scene->addChild(Node::create());
        auto* ps = holder->addChild(ParticleSystem::create("still.plist"));
        ps->setPositionType(type);
        ps->setPosition(10, 20);
        advance(0.5);
        ASSERT_GT(ps->particleCount(), 0);
        // Stopping before the move matters: a free system still emitting could put new particles
        // at its new place. Those already alive stay and are drawn.
        ps->stopSystem();
        holder->setPosition(20, 0);  // the system now stands at (30, 20)
        render();
        // Free particles stay at (10, 20), where they were born, and grouped ones follow the
        // holder to (30, 20). Discs 6 wide and 20 apart cannot overlap, so exactly one point is
        // lit in each pass.
        EXPECT_EQ(at(10, 20).r > 128, free);
        EXPECT_EQ(at(30, 20).r > 128, !free);
    }
}

TEST_F(ParticlesTest, MissingOrMalformedDescriptionsGiveAnEmptySystemAndOneWarning) {
    // Three different failures: a document cut off inside its dict, a well-formed one with nothing
    // but a speed, and a number that is not one. The absent file in the list below is the fourth.
    write("broken.plist", "<plist><dict><key>maxParticles</key>");
    write("notparticles.plist", plist("<key>speed</key><real>3</real>"));
    write("badnumber.plist", plist("<key>maxParticles</key><real>lots</real>"));
    for (const char* name : {"absent.plist", "broken.plist", "notparticles.plist", "badnumber.plist"}) {
        SCOPED_TRACE(name);
        warnings.clear();
        // Creating the system twice shows that the warning is given once per file, not once per
        // system.
        for (int i = 0; i < 2; ++i) {
            auto* ps = scene->addChild(ParticleSystem::create(name));
            EXPECT_FALSE(ps->isActive());
            advance(0.2);
            EXPECT_EQ(ps->particleCount(), 0);
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(name), std::string::npos);
    }
    render();  // empty systems draw nothing and do not fail
}

TEST_F(ParticlesTest, AbsurdNumbersAreHeldToUsableValues) {
    // Each row replaces one key of the burst; the description still loads and runs.
    struct Case {
        const char* key;
        const char* value;
        std::function<void(const ParticleDescription&)> check;
    };
    // Three kinds of outcome are expected. Counts too large are capped at 5000, negative lifespans
    // and rates become 0, and values that are not finite or do not fit a float, such as 1e39, fall
    // back to a default: 0 for speed and size, -1 for the duration. Blend factors out of range
    // fall back to 770 and 771, which are also the burst's own values.
    const Case cases[] = {
        {"maxParticles", "<real>1e9</real>", [](auto& d) { EXPECT_EQ(d.maxParticles, 5000); }},
        {"maxParticles", "<real>1e300</real>", [](auto& d) { EXPECT_EQ(d.maxParticles, 5000); }},
        {"particleLifespan", "<real>-5</real>", [](auto& d) { EXPECT_EQ(d.lifespan, 0); }},
        {"particleLifespan", "<real>nan</real>", [](auto& d) { EXPECT_EQ(d.lifespan, 0); }},
        {"duration", "<real>nan</real>", [](auto& d) { EXPECT_EQ(d.duration, -1); }},
        {"speed", "<real>1e300</real>", [](auto& d) { EXPECT_EQ(d.speed, 0); }},
        {"speed", "<real>-inf</real>", [](auto& d) { EXPECT_EQ(d.speed, 0); }},
        {"startParticleSize", "<string>1e39</string>", [](auto& d) { EXPECT_EQ(d.startSize, 0); }},
        {"emissionRate", "<real>-3</real>", [](auto& d) { EXPECT_EQ(d.emissionRate, 0); }},
        {"blendFuncDestination", "<real>1e30</real>", [](auto& d) { EXPECT_EQ(d.blendDestination, 771); }},
        {"blendFuncSource", "<real>-1e300</real>", [](auto& d) { EXPECT_EQ(d.blendSource, 770); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        std::string text = kBurst;
        // The closing tag is part of the search text, so "speed" does not match "speedVariance".
        std::string tag = "<key>" + std::string(c.key) + "</key>";
        size_t at = text.find(tag);
        // The burst has no emissionRate, so that row is inserted before the closing tag instead of
        // replacing a value.
        if (at == std::string::npos) {
            text.insert(text.find("</dict>"), tag + c.value);
        } else {
            // Skips the value's opening tag, then finds its closing one. In
            // "<key>speed</key><real>20</real>" the first '>' after the key ends "<real>", "</" is
            // found after the 20, and the replacement runs through the '>' of "</real>".
            size_t end = text.find("</", text.find('>', at + tag.size()) + 1);
            text.replace(at, text.find('>', end) + 1 - at, tag + c.value);
        }
        std::string error;
        auto root = parsePlist(text, &error);
        ASSERT_TRUE(root) << error;
        ParticleDescription d;
        ASSERT_TRUE(ParticleDescription::fromPlist(*root, d, &error)) << error;
        c.check(d);
        // The same text now goes through the file and a running system, because a value that
        // parses could still give endless particles or positions that are not finite once stepped.
        write("odd.plist", text);
        auto* ps = scene->addChild(ParticleSystem::create("odd.plist"));
        advance(0.5);
        EXPECT_LE(ps->particleCount(), 5000);
        for (const Particle& p : ps->emitter().particles()) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.size));
        }
        render();
        ps->removeFromParent();
    }
    // Checked after all rows: holding a value to its range is silent, unlike a description that
    // cannot be loaded.
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace eng
