/*
 * Checks two helpers of the desktop host on their own: finding a default route in the text of a
 * routing table, and copying a picture into a folder without overwriting one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/game_hosts.h"

namespace fs = std::filesystem;

namespace {

TEST(DesktopHost, DefaultRouteOnlyOnARealInterface) {
    const std::string header = "Iface\tDestination\tGateway\tFlags\n";
    // A destination of all zeros marks the default route. The third case has one too, but on the
    // loopback interface, which does not count as a connection.
    EXPECT_TRUE(hasDefaultRoute(header + "eth0\t00000000\t0101A8C0\t0003\n"));
    EXPECT_FALSE(hasDefaultRoute(header + "eth0\t0000A8C0\t00000000\t0001\n"));
    EXPECT_FALSE(hasDefaultRoute(header + "lo\t00000000\t00000000\t0001\n"));
    EXPECT_FALSE(hasDefaultRoute(""));
    EXPECT_FALSE(hasDefaultRoute("garbage"));
}

TEST(DesktopHost, SharedPictureIsCopiedUnderAFreeName) {
    const fs::path dir = fs::temp_directory_path() / "whirligo-share-test";
    // Files left by an earlier run would take the free names and shift the numbers expected below.
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    const fs::path picture = dir / "Saved_Image.png";
    std::ofstream(picture) << "png";
    const std::string first = copyIntoFolder(picture.string(), (dir / "out").string());
    const std::string second = copyIntoFolder(picture.string(), (dir / "out").string());
    EXPECT_EQ(fs::path(first).filename(), "Whirligo_Saved_Image.png");
    EXPECT_EQ(fs::path(second).filename(), "Whirligo_Saved_Image_2.png");
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    // A source that does not exist gives an empty path instead of an exception.
    EXPECT_EQ(copyIntoFolder((dir / "missing.png").string(), (dir / "out").string()), "");
    fs::remove_all(dir);
}

}  // namespace
