/*
 * Fixes where a path is cut: the folder runs through the last backslash, slash or colon, the file
 * name is what follows, and the name splits at its last dot. Folder and file name joined give the
 * path back, as stem and extension give the name, so no character is lost or doubled.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/PathParts.h"

TEST(PathParts, PartsOfAPath) {
    EXPECT_EQ(base::FolderPart("C:\\pics\\IMG_0001.JPG"), "C:\\pics\\");
    EXPECT_EQ(base::NameStem("C:\\pics\\IMG_0001.JPG"), "IMG_0001");
    EXPECT_EQ(base::ExtensionPart("C:\\pics\\IMG_0001.JPG"), ".JPG");
    EXPECT_EQ(base::NameStem("C:\\my.pics\\noext"), "noext");
    EXPECT_EQ(base::ExtensionPart("C:\\my.pics\\noext"), "");
    EXPECT_EQ(base::NameStem("a.b.c"), "a.b");
    EXPECT_EQ(base::FolderPart("bare.bmp"), "");
}

TEST(PathParts, EverySeparatorAndEveryMissingPart) {
    const struct {
        const char* Path;
        const char* Folder;
        const char* FileName;
        const char* Stem;
        // Keeps its dot, so "cut." gives "." while "noext" gives nothing; ".hidden" is all
        // extension with an empty stem.
        const char* Extension;
    } cases[] = {
        {"C:\\pics\\IMG_0001.JPG", "C:\\pics\\", "IMG_0001.JPG", "IMG_0001", ".JPG"},
        {"C:/pics/IMG_0001.jpg", "C:/pics/", "IMG_0001.jpg", "IMG_0001", ".jpg"},
        {"C:\\pics/mixed\\a.png", "C:\\pics/mixed\\", "a.png", "a", ".png"},
        {"D:cut.jpeg", "D:", "cut.jpeg", "cut", ".jpeg"},
        {"\\\\server\\share\\x.bmp", "\\\\server\\share\\", "x.bmp", "x", ".bmp"},
        {"bare.bmp", "", "bare.bmp", "bare", ".bmp"},
        {"noext", "", "noext", "noext", ""},
        {"C:\\my.pics\\noext", "C:\\my.pics\\", "noext", "noext", ""},
        {"x.jpeg/cut", "x.jpeg/", "cut", "cut", ""},
        {"a.b.c", "", "a.b.c", "a.b", ".c"},
        {"cut.", "", "cut.", "cut", "."},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"C:\\pics\\", "C:\\pics\\", "", "", ""},
        {"C:/pics/", "C:/pics/", "", "", ""},
        {"C:", "C:", "", "", ""},
        {"", "", "", "", ""},
        {"切り出し\\写真.PNG", "切り出し\\", "写真.PNG", "写真", ".PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(base::FolderPart(c.Path), c.Folder);
        EXPECT_EQ(base::FileNamePart(c.Path), c.FileName);
        EXPECT_EQ(base::NameStem(c.Path), c.Stem);
        EXPECT_EQ(base::ExtensionPart(c.Path), c.Extension);
        // The start is an offset in bytes, not letters: 2 for "D:cut.jpeg", and 0 where there is
        // no folder.
        EXPECT_EQ(base::FileNameStart(c.Path), std::string(c.Folder).size());
    }
}
