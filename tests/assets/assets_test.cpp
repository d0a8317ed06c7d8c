// The placeholder art pack: the manifest is well formed, every file it lists was generated as
// described, and every picture, particle description and sound the game's code names is in it.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "app/screen_fit.h"
#include "engine/fx/particle_emitter.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/pictures.h"
#include "tests/assets/name_collector.h"
#include "tools/manifest.h"

namespace fs = std::filesystem;
using assets_check::PackIndex;

namespace {

// A WG_ASSETS value that is set but empty counts as unset, so the tests then read the pack in the
// build folder.
fs::path packDir() {
    const char* env = std::getenv("WG_ASSETS");
    return env && *env ? fs::path(env) : fs::path(WG_BINARY_DIR) / "assets";
}

// Parsed once, on the first call, and shared by the tests below, which keep pointers into it. If
// the file cannot be read, the result is a manifest with no entries and one error:
// ParsesWithoutErrors then prints that error, and the tests that count what they checked fail
// instead of passing on nothing.
const artgen::Manifest& manifest() {
    static artgen::Manifest m = [] {
        std::string error;
        auto parsed = artgen::readManifest(std::string(WG_SOURCE_DIR) + "/assets/manifest", error);
        if (!parsed) {
            artgen::Manifest bad;
            bad.errors.push_back(error);
            return bad;
        }
        return std::move(*parsed);
    }();
    return m;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += "  " + l + "\n";
    return out;
}

// Runs the parser on text instead of the manifest file, so a test can state its rows inline.
// Errors carry line numbers that count from 1 within this text.
artgen::Manifest parseText(const std::string& text) {
    std::istringstream in(text);
    return artgen::parseManifest(in);
}

}  // namespace

TEST(Manifest, ParsesWithoutErrors) {
    EXPECT_TRUE(manifest().errors.empty()) << joinLines(manifest().errors);
    EXPECT_FALSE(manifest().entries.empty());
}

TEST(Manifest, ExpandsPatternsInOrder) {
    // Two %d need two ranges, and the last range turns fastest: 1..2,0..1 gives 1_0, 1_1, 2_0,
    // 2_1.
    auto m = parseText("pic \"A b_%d_%d.png\" 10x20 rect n=1..2,0..1\nsound s.mp3 sine\nwritten photo.png\n");
    ASSERT_TRUE(m.errors.empty()) << joinLines(m.errors);
    std::vector<std::string> names;
    for (auto& e : m.entries) names.push_back(e.file);
    // A sound asked for as .mp3 is generated as a .wav file, and a written row makes no entry at
    // all, so three rows give five entries.
    EXPECT_EQ(names, (std::vector<std::string>{"A b_1_0.png", "A b_1_1.png", "A b_2_0.png", "A b_2_1.png",
                                               "s.wav"}));
    EXPECT_EQ(m.entries[0].row->width, 10);
    // The entry after the four pictures is the sound: its name stays the one the game asks for,
    // while its file is the .wav.
    EXPECT_EQ(m.entries[4].name, "s.mp3");
    EXPECT_EQ(m.written, std::vector<std::string>{"photo.png"});
}

TEST(Manifest, ReportsBadRowsWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
        int line = 2;
    };
    // The range cases cover reversed bounds, a bound too large for a 32-bit int, and text after
    // "..". The full int range holds 4294967296 values and 0..70000 twice makes 70001 * 70001 =
    // 4900140001 files, both beyond 32 bits, so the limit of 10000 must be checked without the
    // count wrapping round.
    const Case cases[] = {
        {"pic a.png 10 rect", "bad size"},
        {"pic a.png 10x10", "needs NAME WxH SHAPE"},
        {"pic a_%d.png 10x10 rect", "needs n=A..B"},
        {"pic a_%d.png 10x10 rect n=1..2,1..3", "ranges"},
        {"pic a_%d.png 10x10 rect n=5..1", "needs n=A..B"},
        {"pic a_%d.png 10x10 rect n=1..99999999999", "needs n=A..B"},
        {"pic a_%d.png 10x10 rect n=1..x", "needs n=A..B"},
        {"pic a_%d.png 10x10 rect n=0..200000000", "makes more than 10000 files"},
        {"pic a_%d.png 10x10 rect n=-2147483648..2147483647", "makes more than 10000 files"},
        {"pic a_%d_%d.png 10x10 rect n=0..70000,0..70000", "makes more than 10000 files"},
        {"pic a.png 10x10 rect n=1..2", "has no %d"},
        {"pic a.png 10x10 rect fill", "key=value"},
        {"pic a.png 10x10 rect colour=red", "unknown key 'colour'"},
        {"sound a.mp3 sine pitch=2", "unknown key 'pitch'"},
        {"picture a.png 10x10 rect", "unknown row kind"},
        {"pic \"a.png 10x10 rect", "unclosed quote"},
        {"pic a.png 10x10 rect\npic a.png 20x20 rect", "already made on line 2", 3},
    };
    for (auto& c : cases) {
        auto m = parseText(std::string("# first\n") + c.text);
        ASSERT_FALSE(m.errors.empty()) << c.text;
        EXPECT_NE(m.errors[0].find("manifest:" + std::to_string(c.line) + ":"), std::string::npos)
            << m.errors[0];
        EXPECT_NE(m.errors[0].find(c.message), std::string::npos) << c.text << " -> " << m.errors[0];
    }
}

// A child picks by what a thumbnail looks like: each one has the colour of the item it puts in the
// scene (handles and tops are of one colour whatever the trophy's).
TEST(Manifest, EveryThumbnailHasItsItemsColour) {
    struct Pair {
        std::string thumbnail, item;  // patterns of one %d, the item's number
    };
    std::vector<Pair> pairs = {
        {"FV_Panel_1_%d.png", "FV_Bowl_F_%d.png"},
        {"FV_Panel_2_%d.png", "FV_Use_Strow_%d.png"},
        {"Salad_Panel_1_%d.png", "Salad_Use_1_%d.png"},
        {"Salad_Panel_2_%d.png", "Salad_Use_2_%d.png"},
        {"Salad_Panel_4_%d.png", "Salad_Use_4_%d.png"},
        {"TC_Panel_1_%d.png", "TC_Use_1_%d.png"},
        {"TC_Panel_2_%d.png", "TC_Use_2_%d_Front.png"},
        {"SV_panel_1_%d.png", "SV_Use_1_%d.png"},
        {"BM_3_Panel_obj_1_%d.png", "BM_3_Use_1_%d.png"},
        {"BM_3_Panel_obj_2_%d.png", "BM_3_Use_2_%d.png"},
        {"TD_item_thumb_1_%d.png", "TM_item_use_1_%d.png"},
        {"TD_item_thumb_2_%d.png", "TM_item_use_2_1_%d.png"},
        {"TD_item_thumb_3_%d.png", "TM_item_use_3_1_%d.png"},
        {"TD_item_thumb_4_%d.png", "TM_item_use_4_%d.png"},
    };
    // The category number is put into the pattern here, while the %d stays for the item number: c
    // = 3 gives "GV_item_thumb_3_%d.png".
    for (int c = 1; c <= 7; ++c) {
        const std::string k = std::to_string(c);
        pairs.push_back({"GV_item_thumb_" + k + "_%d.png", "GV_item_use_" + k + "_%d.png"});
    }
    for (int c = 1; c <= 10; ++c) {
        const std::string k = std::to_string(c);
        pairs.push_back({"DV_item_thumb_" + k + "_%d.png", "DV_item_use_" + k + "_%d.png"});
    }
    // Keyed by name, with pointers into the shared manifest, which lives until the program ends.
    std::map<std::string, const artgen::Entry*> byName;
    for (auto& e : manifest().entries) byName[e.name] = &e;
    // The colour is asked for with the entry's ordinal, because one row can stand for several
    // files.
    auto fill = [](const artgen::Entry& e) { return e.row->opt("fill", e.ordinal); };
    std::vector<std::string> bad;
    for (const Pair& pair : pairs) {
        int n = 1;
        // Counts up from 1 until a thumbnail is not found, so the table need not say how many
        // items a category has. Thumbnails must therefore be numbered from 1 without gaps to be
        // compared.
        for (;; ++n) {
            auto thumbnail = byName.find(artgen::formatName(pair.thumbnail, {n}));
            if (thumbnail == byName.end()) break;
            const std::string itemName = artgen::formatName(pair.item, {n});
            auto item = byName.find(itemName);
            if (item == byName.end())
                bad.push_back(thumbnail->first + ": no item " + itemName);
            else if (fill(*thumbnail->second) != fill(*item->second))
                bad.push_back(thumbnail->first + " is " + fill(*thumbnail->second) + ", " + itemName +
                              " is " + fill(*item->second));
        }
        // n is still 1 only when the very first lookup failed. Without this a misspelt pattern
        // would pass by comparing nothing.
        if (n == 1) bad.push_back("no thumbnail " + pair.thumbnail);
    }
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

// What a child touches or drops onto must fit a finger: rows marked touch=1 (for a full-size
// picture, the item it shows).
TEST(Manifest, TouchTargetsAreFingerSized) {
    // The smallest width and height allowed, in the manifest's pixels; a side of exactly 80
    // passes.
    constexpr int kFinger = 80;
    std::vector<std::string> small;
    int targets = 0;
    for (auto& row : manifest().rows) {
        if (row.opt("touch") != "1") continue;
        ++targets;
        double w = row.width, h = row.height;
        // The row size of a full-size picture is that of its whole canvas, so the size of the item
        // on it is read from item=, for example 640x460.
        if (row.shape == "full") std::sscanf(row.opt("item").c_str(), "%lfx%lf", &w, &h);
        if (w < kFinger || h < kFinger)
            small.push_back("manifest:" + std::to_string(row.line) + ": " + row.name + " is " +
                            std::to_string(int(w)) + "x" + std::to_string(int(h)));
    }
    // With no marked rows the list of small ones would be empty too, so this keeps the test from
    // passing on nothing.
    EXPECT_GT(targets, 0);
    EXPECT_TRUE(small.empty()) << joinLines(small);
}

// Reads the size from a PNG's header and checks that the file is complete (ends with IEND), without
// decoding the pixels: the pack has more than a thousand pictures.
std::string pngProblem(const fs::path& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "missing";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature holds no zero byte, so building the string from a literal keeps all eight
    // bytes.
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    // 45 bytes is the least a PNG needs for its signature (8), IHDR chunk (25) and IEND chunk
    // (12), and it keeps the fixed offsets below inside the buffer. The chunk type is at 12, after
    // the signature and the 4-byte chunk length.
    if (bytes.size() < 45 || bytes.compare(0, 8, kSignature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return "not a PNG";
    // PNG numbers have their high byte first. The casts to unsigned char stop bytes of 0x80 and
    // above from being sign-extended: 00 00 02 80 gives 2 * 256 + 128 = 640.
    auto be32 = [&](size_t at) {
        return int((unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
                   (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3]);
    };
    width = be32(16);
    height = be32(20);
    // The last chunk is a 4-byte length, the type and a 4-byte checksum, so the type starts 8
    // bytes before the end. Extra bytes after IEND fail this check as well.
    if (bytes.compare(bytes.size() - 8, 4, "IEND") != 0) return "truncated (no IEND)";
    // The pack keeps only the visible pixels; the full size is in the packing.
    auto info = eng::pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // An ordinary PNG without the packing data is refused, even though its header gave a size.
    if (!info) return "not packed";
    width = info->width;
    height = info->height;
    return "";
}

TEST(Pack, EveryPictureIsAPngOfItsManifestSize) {
    std::vector<std::string> bad;
    int pictures = 0;
    for (auto& e : manifest().entries) {
        if (e.row->kind != "pic") continue;
        ++pictures;
        int w = 0, h = 0;
        std::string problem = pngProblem(packDir() / e.file, w, h);
        // w and h count only when there is no problem: after "truncated" or "not packed" they hold
        // the stored size from the header, not the full one.
        if (!problem.empty())
            bad.push_back(e.file + ": " + problem);
        else if (w != e.row->width || h != e.row->height)
            bad.push_back(e.file + ": " + std::to_string(w) + "x" + std::to_string(h) + ", manifest says " +
                          std::to_string(e.row->width) + "x" + std::to_string(e.row->height));
    }
    EXPECT_GT(pictures, 0);
    EXPECT_TRUE(bad.empty()) << "in " << packDir() << ":\n" << joinLines(bad);
}

// The engine refuses pictures past its cap, which is set from the pack with room to grow: a
// picture that takes more than half of it is a sign to raise the cap before a file is refused.
TEST(Manifest, EveryPictureLeavesTheEngineRoomToSpare) {
    std::vector<std::string> bad;
    for (auto& e : manifest().entries) {
        if (e.row->kind != "pic") continue;
        // Widened before multiplying, so that 2 * w * h is worked out in 64 bits and a huge row
        // cannot wrap round to a small number.
        const auto w = static_cast<std::uint64_t>(e.row->width),
                   h = static_cast<std::uint64_t>(e.row->height);
        // The longer side and the pixel count are limited separately. A 864x1440 picture is tested
        // as side 2880 and 2488320 pixels; exactly half of either limit still passes.
        if (2 * std::max(w, h) > eng::pack::kLargestSide || 2 * w * h > eng::pack::kMostPixels)
            bad.push_back(e.file + ": " + std::to_string(w) + "x" + std::to_string(h));
    }
    EXPECT_TRUE(bad.empty()) << "more than half the engine's largest picture:\n" << joinLines(bad);
}

// A full-size picture that shows one item is transparent away from that item, so the engine keeps
// (and draws) only the item's area and nothing covers the rest of the screen by accident.
TEST(Pack, FullSizePicturesShowOnlyTheirItem) {
    constexpr int kSlack = 8;  // outlines may stand a little outside the item
    // Must come before the first get(), because pictures are asked for by bare file name.
    eng::Pictures::setAssetFolder(packDir().string());
    std::vector<std::string> bad;
    for (auto& e : manifest().entries) {
        if (e.row->kind != "pic" || e.row->shape != "full") continue;
        auto pic = eng::Pictures::get(e.file);
        // A file that cannot be read comes back as a placeholder picture, which has to be ruled
        // out before its trim values mean anything.
        if (pic->isPlaceholder()) {
            bad.push_back(e.file + ": the engine cannot read it");
            continue;
        }
        artgen::Box item;
        if (!artgen::itemBox(*e.row, e.ordinal, item)) {
            bad.push_back(e.file + ": bad item= or at=");
            continue;
        }
        // A trim width of 0 means nothing is drawn at all. Otherwise each edge may stand at most
        // kSlack outside the item: a box from x = 382 that is 100 wide allows drawing from 374 to
        // 490.
        if (pic->trimWidth() == 0 || pic->trimLeft() < item.x - kSlack || pic->trimTop() < item.y - kSlack ||
            pic->trimLeft() + pic->trimWidth() > item.x + item.w + kSlack ||
            pic->trimTop() + pic->trimHeight() > item.y + item.h + kSlack)
            bad.push_back(e.file + ": drawn area " + std::to_string(pic->trimLeft()) + "," +
                          std::to_string(pic->trimTop()) + " " + std::to_string(pic->trimWidth()) + "x" +
                          std::to_string(pic->trimHeight()) + " is not around its item");
        eng::Pictures::forget(e.file);
    }
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

TEST(Manifest, ItemsOfPicturesWithBleedCarryOnToTheEdgesTheyTouch) {
    // at= is the item's centre, counted from the bottom left of the 640x1136 design rectangle. A
    // 864x1440 picture has (864 - 640) / 2 = 112 pixels of bleed at the left and right and (1440 -
    // 1136) / 2 = 152 at the top and bottom.
    auto m = parseText(
        "pic a.png 864x1440 full item=640x460 at=320,230\n"  // a table across the bottom
        "pic b.png 864x1440 full item=100x100 at=320,568\n"  // an item in the middle
        "pic c.png 640x1136 full item=640x460 at=320,230\n"  // no bleed
        "pic d.png 180x400 full item=180x130 at=90,65\n");   // its own frame
    ASSERT_TRUE(m.errors.empty()) << joinLines(m.errors);
    struct Case {
        double x, y, w, h;
    };
    // Boxes count from the picture's top left. The table spans 0..640 across and 0..460 up, so it
    // touches three edges and grows to width 864 and height 460 + 152. The middle item touches
    // none: x is 112 + 320 - 50 = 382, and its top, 618 up, is at 1440 - 152 - 618 = 670. The last
    // two have no bleed and keep their size.
    const Case want[] = {{0, 1440 - 152 - 460, 864, 152 + 460},
                         {382, 1440 - 152 - 618, 100, 100},
                         {0, 1136 - 460, 640, 460},
                         {0, 400 - 130, 180, 130}};
    for (size_t i = 0; i < m.entries.size(); ++i) {
        artgen::Box b;
        // Each row here makes one file, so its ordinal is 0, and entry i belongs to want[i].
        ASSERT_TRUE(artgen::itemBox(*m.entries[i].row, 0, b));
        EXPECT_DOUBLE_EQ(b.x, want[i].x) << m.entries[i].file;
        EXPECT_DOUBLE_EQ(b.y, want[i].y) << m.entries[i].file;
        EXPECT_DOUBLE_EQ(b.w, want[i].w) << m.entries[i].file;
        EXPECT_DOUBLE_EQ(b.h, want[i].h) << m.entries[i].file;
    }
}

// The windows of the screen-fitting table: design ratio, 16:9, 18:9, 19.5:9, 20:9 and two tablets.
constexpr struct {
    float width, height;
} kFittingTable[] = {{640, 1136},  {1080, 1920}, {1080, 2160}, {1080, 2340},
                     {1080, 2400}, {1536, 2048}, {1200, 1920}, {768, 1024}};

// A background is drawn unscaled at the centre of the visible area (a backdrop with cover= at that
// scene point): it must reach every edge of every screen, and the engine's trimming of transparent
// borders must not take that bleed away.
TEST(Pack, BackgroundsCoverTheVisibleAreaOfEveryScreen) {
    eng::Pictures::setAssetFolder(packDir().string());
    std::vector<std::string> bad;
    int backgrounds = 0;
    for (auto& e : manifest().entries) {
        // Other pictures need not fill the screen; those with cover= are included whatever their
        // shape.
        if (e.row->kind != "pic" || (e.row->shape != "bg" && !e.row->has("cover"))) continue;
        ++backgrounds;
        for (auto window : kFittingTable) {
            const ScreenFit fit = computeScreenFit(window.width, window.height);
            // The centre of the visible area is the default; readPair replaces it with the scene
            // point when the row has cover=.
            double cx = fit.ViewResolutionSize.width / 2, cy = fit.ViewResolutionSize.height / 2;
            if (e.row->has("cover") && !artgen::readPair(e.row->opt("cover", e.ordinal), cx, cy)) {
                bad.push_back(e.file + ": bad cover=");
                // Leaves only the loop over windows, so a bad cover= is reported once and not for
                // each window, and the trimming check below still runs.
                break;
            }
            const double w = e.row->width, h = e.row->height;
            // The picture's four edges against the visible area, one pixel to one unit because it
            // is drawn unscaled. For example, a width of 864 centred at 320 runs from -112 to 752
            // and covers 0 to 640.
            if (cx - w / 2 > 0 || cx + w / 2 < fit.ViewResolutionSize.width || cy - h / 2 > 0 ||
                cy + h / 2 < fit.ViewResolutionSize.height)
                bad.push_back(e.file + " (" + std::to_string(int(w)) + "x" + std::to_string(int(h)) +
                              ") leaves part of the " + std::to_string(int(fit.ViewResolutionSize.width)) +
                              "x" + std::to_string(int(fit.ViewResolutionSize.height)) +
                              " visible area of a " + std::to_string(int(window.width)) + "x" +
                              std::to_string(int(window.height)) + " window bare");
        }
        auto pic = eng::Pictures::get(e.file);
        // Trimming that took away even one row or column would make the drawn area smaller than
        // the size tested above.
        if (pic->isPlaceholder() || pic->trimWidth() != pic->width() || pic->trimHeight() != pic->height())
            bad.push_back(e.file + ": the engine keeps " + std::to_string(pic->trimWidth()) + "x" +
                          std::to_string(pic->trimHeight()) + " of it, not all of it");
        eng::Pictures::forget(e.file);
    }
    EXPECT_GT(backgrounds, 10);
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

// Where the game puts a picture (place=), it lies inside the design rectangle: tree crowns and
// tables are not cut off by the screen's edge.
TEST(Manifest, PlacedPicturesLieInsideTheScreen) {
    std::vector<std::string> bad;
    int placed = 0;
    for (auto& e : manifest().entries) {
        // Starts empty for each entry, as a row can name several places, separated by "|", or
        // none.
        std::vector<artgen::Place> at;
        if (!artgen::places(*e.row, e.ordinal, at)) {
            bad.push_back(e.file + ": bad place= or anchor=");
            continue;
        }
        for (auto& p : at) {
            ++placed;
            // The place is where the anchor point goes, and the anchor is a fraction of the
            // picture's size from its bottom left. A picture 200 wide at x = 100 with anchor 0.5
            // has its left edge at 0, which just passes.
            const double left = p.x - p.ax * e.row->width, bottom = p.y - p.ay * e.row->height;
            if (left < 0 || bottom < 0 || left + e.row->width > artgen::kDesignWidth ||
                bottom + e.row->height > artgen::kDesignHeight)
                bad.push_back(e.file + " at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) +
                              " reaches out of the screen");
        }
    }
    EXPECT_GT(placed, 0);
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
    // Malformed values must be refused, not skipped, or the loop above would miss a misplaced
    // picture: "x" is not a pair of numbers, and an anchor needs two.
    auto broken = parseText("pic a.png 10x10 rect place=1,2|x\npic b.png 10x10 rect place=1,2 anchor=0\n");
    std::vector<artgen::Place> at;
    EXPECT_FALSE(artgen::places(*broken.entries[0].row, 0, at));
    EXPECT_FALSE(artgen::places(*broken.entries[1].row, 0, at));
}

// The children who play cannot read: a picture carries words only where its row asks for a title
// (the game's name, the cup's ribbon), never a thumbnail's or a tool's word. The generator records
// where it wrote words on each picture.
TEST(Pack, WordsAreWrittenOnlyAsTitles) {
    std::ifstream in(packDir() / ".artgen_captions");
    // Stops here, since without the record there would be no lines to check.
    ASSERT_TRUE(in) << "no record of words in " << packDir();
    std::map<std::string, const artgen::Entry*> byFile;
    for (auto& e : manifest().entries) byFile[e.file] = &e;
    std::vector<std::string> bad;
    int worded = 0;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        // Each record is a file name, a tab and more text. Without a tab the whole line is looked
        // up, and the next test rejects it either way.
        auto it = byFile.find(line.substr(0, tab));
        if (tab == std::string::npos || it == byFile.end()) {
            bad.push_back("unknown record '" + line + "'");
            continue;
        }
        ++worded;
        const artgen::Entry& e = *it->second;
        // The title is asked for by ordinal, so it is this file's title that counts and not just
        // the row's.
        if (e.row->opt("title", e.ordinal).empty()) bad.push_back(e.file + " carries words but has no title");
    }
    EXPECT_GT(worded, 0) << "the game's name is written on its title pictures";
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

TEST(Pack, EveryParticleDescriptionParsesAndNamesAPackTexture) {
    const char* required[] = {
        "maxParticles",    "duration",         "particleLifespan",  "angle",
        "speed",           "gravityx",         "gravityy",          "startColorRed",
        "startColorAlpha", "finishColorAlpha", "startParticleSize", "finishParticleSize",
        "emitterType",     "textureFileName",  "blendFuncSource",   "blendFuncDestination"};
    // Generated file names, the form in which a description names its texture.
    std::set<std::string> files;
    for (auto& e : manifest().entries) files.insert(e.file);
    std::vector<std::string> bad;
    for (auto& e : manifest().entries) {
        if (e.row->kind != "plist") continue;
        pugi::xml_document doc;
        auto result = doc.load_file((packDir() / e.file).c_str());
        if (!result) {
            bad.push_back(e.file + ": " + result.description());
            continue;
        }
        std::map<std::string, std::string> values;
        // A plist dictionary is a flat run of key and value elements, so the value is the sibling
        // after its key. This relies on pugixml leaving out whitespace between elements by
        // default. A document without plist or dict gives no keys, and every required one is then
        // reported.
        for (auto key = doc.child("plist").child("dict").child("key"); key; key = key.next_sibling("key"))
            values[key.text().get()] = key.next_sibling().text().get();
        for (auto k : required)
            if (!values.count(k)) bad.push_back(e.file + ": no " + k);
        // Testing count first avoids a second message for a key already reported as absent.
        if (values.count("textureFileName") && !files.count(values["textureFileName"]))
            bad.push_back(e.file + ": texture " + values["textureFileName"] + " is not in the pack");
        // atoi gives 0 for text that is not a number, so that is reported here too.
        if (values.count("maxParticles") && std::atoi(values["maxParticles"].c_str()) <= 0)
            bad.push_back(e.file + ": maxParticles must be positive");
        // And the engine reads it as a particle description.
        std::string error;
        auto root = eng::readPlistFile((packDir() / e.file).string(), &error);
        eng::ParticleDescription description;
        // The order matters: root is followed only when the file was read. Both steps write to the
        // same error text, so the message is from the one that failed.
        if (!root || !eng::ParticleDescription::fromPlist(*root, description, &error))
            bad.push_back(e.file + ": the engine does not take it: " + error);
    }
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

TEST(Pack, EverySoundIsAPcmWave) {
    std::vector<std::string> bad;
    for (auto& e : manifest().entries) {
        if (e.row->kind != "sound") continue;
        std::ifstream in(packDir() / e.file, std::ios::binary);
        char header[44] = {};
        // A missing file or one shorter than 44 bytes leaves the stream failed, and the !in below
        // catches both.
        in.read(header, sizeof header);
        uint32_t dataBytes = 0;
        // In a plain 44-byte wave header the last four bytes are the length of the sound data. It
        // is only compared with 0, so the byte order of the machine does not matter.
        std::memcpy(&dataBytes, header + 40, 4);
        if (!in || std::string(header, 4) != "RIFF" || std::string(header + 8, 4) != "WAVE" || dataBytes == 0)
            bad.push_back(e.file + " (for \"" + e.name + "\"): missing or not a PCM wave");
    }
    EXPECT_TRUE(bad.empty()) << joinLines(bad);
}

TEST(Collector, FindsAssetLiteralsOutsideComments) {
    // Each line sets a trap: a literal in a line comment, one in a block comment that runs over a
    // line end, a quote as a character literal that must not open a string, adjacent literals to
    // join, and a raw string to leave out.
    auto lits = assets_check::stringLiterals(
        "// \"commented.png\"\n"
        "auto a = \"Ball_1_BG.png\"; /* \"block.png\"\n */ char q = '\"';\n"
        "sprintf(b, \"Level_Main_\" \"%d.png\", n); auto r = R\"(raw.png)\";\n"
        "play(\"tap button.mp3\");\n");
    std::vector<std::pair<std::string, int>> want = {
        {"Ball_1_BG.png", 2}, {"Level_Main_%d.png", 4}, {"tap button.mp3", 5}};
    EXPECT_EQ(lits, want);
}

TEST(Collector, MatchesNamesAndPatternsAgainstThePack) {
    PackIndex pack;
    // Adding "tap button.wav" also makes "tap button.mp3" a known name.
    for (auto f : {"Level_Main_1.png", "Level_Main_12.png", "tap button.wav", "Sparkle_1.plist"}) pack.add(f);
    pack.addWritten("Dressup_Main.png");
    struct Case {
        const char* name;
        bool found;
    };
    // A number placeholder stands for one or more digits whatever its width, so %02d finds "1",
    // while %d_%d needs two numbers and finds none. "Level.Main_1.png" has no placeholder and is
    // compared letter by letter, so its dot cannot stand for "_". "%sDressup_Main.png" is found
    // among the written names once its "%s" is dropped.
    const Case cases[] = {
        {"Level_Main_1.png", true},      {"Level_Main_%d.png", true},  {"Level_Main_%02d.png", true},
        {"Level_Main_%d_%d.png", false}, {"Level_Main.png", false},    {"tap button.mp3", true},
        {"tap button.wav", true},        {"tap_button.mp3", false},    {"Sparkle_1.plist", true},
        {"Sparkle_%d.plist", true},      {"%sDressup_Main.png", true}, {"Dressup_Main.png", true},
        {"Level.Main_1.png", false},     {"Level_Main_{}.png", true},  {"Level_Main_{:02}.png", true},
    };
    for (auto& c : cases) EXPECT_EQ(pack.has(c.name), c.found) << c.name;
}

TEST(Collector, ScansTheGameFoldersAndSaysWhereEachNameIs) {
    // The process number keeps test programs running at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("wg_collector_" + std::to_string(::getpid()));
    fs::create_directories(root / "levels" / "workshop");
    fs::create_directories(root / "engine");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // scan reads it.
    std::ofstream(root / "levels" / "workshop" / "ball.cpp") << "int a;\nauto p = \"Ball_1_BG.png\";\n";
    std::ofstream(root / "levels" / "workshop" / "ball.h")
        << "// \"Old.png\"\nconst char* s = \"cheer.mp3\";\n";
    // These two files must not be found: one has the wrong extension, the other lies in a folder
    // that is not scanned.
    std::ofstream(root / "levels" / "notes.txt") << "\"Notes.png\"\n";
    std::ofstream(root / "engine" / "x.cpp") << "\"Engine.png\"\n";
    // "shell" was not created; a folder that does not exist is passed over without an error.
    auto found = assets_check::collectNames(root, {"levels", "shell"});
    // Removed before the checks, so a failing ASSERT leaves nothing behind.
    fs::remove_all(root);
    ASSERT_EQ(found.size(), 2u);
    // The order is fixed because files are sorted by path within each folder, which puts ball.cpp
    // before ball.h.
    EXPECT_EQ(found[0].name, "Ball_1_BG.png");
    EXPECT_EQ(found[0].where, "levels/workshop/ball.cpp:2");
    EXPECT_EQ(found[1].name, "cheer.mp3");
    EXPECT_EQ(found[1].where, "levels/workshop/ball.h:2");
}

// Grows with the game: every name its code passes to the engine must be in the pack.
TEST(Pack, HoldsEveryNameTheGameUses) {
    PackIndex pack;
    std::error_code ec;
    // Indexes what is really in the folder, not what the manifest promises. With the error code, a
    // missing folder gives an empty index instead of an exception, and the names are then reported
    // as missing.
    for (auto& f : fs::directory_iterator(packDir(), ec)) pack.add(f.path().filename().string());
    // Written files are not generated, so they are added from the manifest to count as known.
    for (auto& w : manifest().written) pack.addWritten(w);
    auto found = assets_check::collectNames(WG_SOURCE_DIR, {"app", "shell", "common", "levels", "host"});
    std::vector<std::string> missing;
    for (auto& f : found)
        if (!pack.has(f.name)) missing.push_back(f.where + ": \"" + f.name + "\"");
    std::cout << "[ names    ] " << found.size() << " asset names in the game's code, " << missing.size()
              << " missing\n";
    EXPECT_TRUE(missing.empty()) << missing.size() << " names the game uses are not in the pack " << packDir()
                                 << " (add them to assets/manifest):\n"
                                 << joinLines(missing);
}
