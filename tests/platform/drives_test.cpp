/*
 * Tests the search for optical drives from its text and byte decoders up to the finished list.
 * First come the parts: mount table lines, the two escape decoders and the label read from ISO
 * 9660 descriptors, run on fixed input. Then MountedDrivesTest builds a mount table, a folder of
 * label links and disc images in a temporary folder, sets ZIB_DRIVES, and compares letters, labels
 * and roots. Mounted discs come first in the list and the folders from ZIB_DRIVES after them, with
 * letters running on from D. The last test scans the real machine.
 */
#include "platform/real/posix.h"

#include "scoped_env.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plat::real {
namespace {

TEST(ParseOpticalMounts, PicksWholeDiscFileSystemsOnly)
{
    struct Case {
        const char* name;
        const char* line;
        bool picked;
        const char* mountPoint;
        const char* source;
    };
    // A line is picked when its root field is /, its device is major:minor, and the type after the
    // lone - is exactly iso9660 or udf with a source behind it. The optional fields before the -
    // vary in number, so the separator cannot be found by counting. Escapes are three octal
    // digits: \040 is 4 * 8 = 32, a blank.
    const Case cases[] = {
        {"iso9660 with an escaped blank",
         "95 28 11:0 / /media/anna/Dureduvu\\040Ro ro,nosuid,relatime shared:50 - iso9660 /dev/sr0 ro,iocharset=utf8",
         true, "/media/anna/Dureduvu Ro", "/dev/sr0"},
        {"udf without optional fields", "96 28 11:1 / /mnt/dvd ro,relatime - udf /dev/sr1 ro", true, "/mnt/dvd",
         "/dev/sr1"},
        {"several optional fields, escaped tab and backslash",
         "99 28 7:4 / /mnt/tab\\011and\\134slash ro master:7 shared:9 - iso9660 /home/anna/disc\\040image.iso ro",
         true, "/mnt/tab\tand\\slash", "/home/anna/disc image.iso"},
        {"ext4", "28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw", false, "", ""},
        {"proc", "22 28 0:21 / /proc rw,nosuid - proc proc rw", false, "", ""},
        {"fuse file system named like udf", "100 28 0:50 / /mnt/fuse rw - fuse.udf disc rw", false, "", ""},
        {"mount of a folder inside a disc", "98 28 7:3 /setup /srv/setup ro - iso9660 /dev/loop3 ro", false, "", ""},
        {"no separator", "97 28 11:0 / /mnt/x ro iso9660 /dev/sr0 ro", false, "", ""},
        {"cut short after the separator", "97 28 11:0 / /mnt/x ro - iso9660", false, "", ""},
        {"bad device field", "97 28 11 / /mnt/x ro - iso9660 /dev/sr0 ro", false, "", ""},
        {"empty line", "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<OpticalMount> mounts = parseOpticalMounts(c.line);
        ASSERT_EQ(mounts.size(), c.picked ? 1u : 0u);
        if (c.picked) {
            EXPECT_EQ(mounts[0].mountPoint, c.mountPoint);
            EXPECT_EQ(mounts[0].source, c.source);
        }
    }
}

TEST(ParseOpticalMounts, KeepsTableOrderAndOneMountPerDevice)
{
    // Five lines give three mounts: ext4 is skipped, and the second mount of device 11:0 is
    // dropped in favour of the earlier /mnt/cd. The last line has no line feed and must still
    // count.
    const char* table = "28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                        "96 28 11:1 / /mnt/dvd ro - udf /dev/sr1 ro\n"
                        "95 28 11:0 / /mnt/cd ro - iso9660 /dev/sr0 ro\n"
                        "97 28 11:0 / /mnt/again ro - iso9660 /dev/sr0 ro\n"
                        "101 28 7:0 / /mnt/image ro - iso9660 /dev/loop0 ro";
    const std::vector<OpticalMount> mounts = parseOpticalMounts(table);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/dvd");
    EXPECT_EQ(mounts[0].fileSystem, "udf");
    EXPECT_EQ(mounts[0].major, 11u);
    EXPECT_EQ(mounts[0].minor, 1u);
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/cd");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/image");
    EXPECT_EQ(mounts[2].major, 7u);
}

TEST(DecodeEscapes, MountInfoOctalAndUdevHex)
{
    struct Case {
        const char* name;
        std::string (*decode)(std::string_view);
        const char* in;
        const char* out;
    };
    // An escape that is cut short or has wrong digits stays exactly as it stands. \x2F is 2 * 16 +
    // 15 = 47, a slash, which a file name could not hold unescaped.
    const Case cases[] = {
        {"octal blank", decodeMountEscapes, "a\\040b", "a b"},
        {"octal backslash", decodeMountEscapes, "\\134", "\\"},
        {"octal at the end", decodeMountEscapes, "x\\012", "x\n"},
        {"octal cut short", decodeMountEscapes, "x\\04", "x\\04"},
        {"not octal digits", decodeMountEscapes, "\\089", "\\089"},
        {"octal plain text", decodeMountEscapes, "/mnt/cd", "/mnt/cd"},
        {"hex blank", decodeLabelEscapes, "Dureduvu\\x20Ro", "Dureduvu Ro"},
        {"hex slash upper case", decodeLabelEscapes, "a\\x2Fb", "a/b"},
        {"hex utf-8 bytes", decodeLabelEscapes, "\\xd0\\x97", "\xd0\x97"},
        {"hex cut short", decodeLabelEscapes, "end\\x2", "end\\x2"},
        {"not hex digits", decodeLabelEscapes, "\\xZZ", "\\xZZ"},
        {"hex plain text", decodeLabelEscapes, "DISC_1", "DISC_1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.decode(c.in), c.out) << c.name;
    }
}

// ISO 9660 volume descriptors from sector 16 on, as a disc writer lays them out.
class Descriptors {
public:
    // Each call appends one 2048-byte sector and returns the same object, so calls chain in disc
    // order. Where a chain on a temporary ends in .bytes, copy the vector: a reference would
    // dangle after the statement.
    Descriptors& primary(std::string_view label) { return add(1, label, false); }
    Descriptors& supplementary(std::string_view label, bool joliet) { return add(2, label, joliet); }
    Descriptors& terminator() { return add(255, "", false); }
    Descriptors& garbage()
    {
        bytes.resize(bytes.size() + 2048, 0xEE);
        return *this;
    }

    std::vector<unsigned char> bytes;

private:
    Descriptors& add(unsigned char type, std::string_view label, bool joliet)
    {
        // Offsets follow ISO 9660: the type at 0, CD001 at 1 to 5, the version at 6 and the volume
        // label at 40 to 71. A label must fit those 32 bytes, which for Joliet means 16 code
        // units.
        std::vector<unsigned char> sector(2048, 0);
        sector[0] = type;
        std::copy_n("CD001", 5, sector.begin() + 1);
        sector[6] = 1;
        if (joliet) {
            // This escape sequence at offset 88 marks a supplementary descriptor as Joliet;
            // without it, the label of a type 2 sector must not win over the primary one.
            std::copy_n("%/E", 3, sector.begin() + 88);
            // The label is UTF-16 big-endian code units, padded with UTF-16 blanks.
            std::fill(sector.begin() + 40, sector.begin() + 72, 0);
            for (std::size_t i = 1; i < 32; i += 2) {
                sector[40 + i] = ' ';
            }
            std::copy(label.begin(), label.end(), sector.begin() + 40);
        } else if (type != 255) {
            std::fill(sector.begin() + 40, sector.begin() + 72, ' ');
            std::copy(label.begin(), label.end(), sector.begin() + 40);
        }
        bytes.insert(bytes.end(), sector.begin(), sector.end());
        return *this;
    }
};

TEST(IsoVolumeLabel, PrefersJolietOverPrimaryAndTrimsBlanks)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> descriptors;
        const char* label;
    };
    // The length is given because the text starts with a zero byte, at which the plain constructor
    // would stop: 11 characters of two bytes make 22.
    const std::string jolietLatin("\0D\0u\0r\0e\0d\0u\0v\0u\0 \0R\0o", 22);
    const std::string jolietCyrillic("\x04\x17\x04\x38\x04\x31", 6);
    // The search ends at the terminator, so a Joliet label behind it does not count. A missing
    // terminator does no harm, and input without a usable descriptor gives an empty label. Code
    // units 0417, 0438 and 0431 come out as the bytes C7 E8 E1 of code page 1251.
    const Case cases[] = {
        {"primary only", Descriptors().primary("DUREDUVU_RO").terminator().bytes, "DUREDUVU_RO"},
        {"joliet after primary", Descriptors().primary("DUREDUVU_RO").supplementary(jolietLatin, true).terminator().bytes,
         "Dureduvu Ro"},
        {"joliet in code page 1251", Descriptors().primary("ZIB").supplementary(jolietCyrillic, true).bytes,
         "\xC7\xE8\xE1"},
        {"supplementary that is not joliet", Descriptors().primary("PRIMARY").supplementary("OTHER", false).bytes,
         "PRIMARY"},
        {"descriptors after the terminator", Descriptors().primary("FIRST").terminator().supplementary(jolietLatin, true).bytes,
         "FIRST"},
        {"not a descriptor", Descriptors().garbage().bytes, ""},
        {"less than a sector", std::vector<unsigned char>(100, 0), ""},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isoVolumeLabel(c.descriptors), c.label) << c.name;
    }
}

class MountedDrivesTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = tempFolder.path();
        std::filesystem::create_directory(folder_ / "by-label");
    }

    void write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    }
    void writeMountInfo(const std::string& text) const { std::ofstream(folder_ / "mountinfo") << text; }
    // Both paths lead into the temporary folder. SetUp makes no mountinfo, so a test that skips
    // writeMountInfo runs without a mount table.
    MountedDrives drives() const { return MountedDrives((folder_ / "mountinfo").string(), (folder_ / "by-label").string()); }

    ZibTest::TempFolder tempFolder{"drives"};    // goes with the fixture
    std::filesystem::path folder_;
};

// A drive as the list should give it.
struct Expected {
    char letter;
    const char* label;
    std::string root;
};

void expectDrives(const std::vector<Drive>& found, const std::vector<Expected>& expected)
{
    // A failed ASSERT only leaves this helper, which is enough to keep the loop from indexing past
    // the shorter list.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].root);
        EXPECT_EQ(found[i].letter, expected[i].letter);
        EXPECT_EQ(found[i].label, expected[i].label);
        EXPECT_EQ(found[i].root, expected[i].root);
    }
}

TEST_F(MountedDrivesTest, LabelsComeFromUdevLinksOrTheDiscThenTheListedFolders)
{
    // An image with its label on the disc, an image named by a udev link, a device that
    // cannot be read.
    std::vector<unsigned char> image(16 * 2048, 0);
    const std::vector<unsigned char> descriptors = Descriptors().primary("GAMEDISC").terminator().bytes;
    image.insert(image.end(), descriptors.begin(), descriptors.end());
    write("game.iso", image);
    // At 4096 bytes this image ends long before sector 16 at byte 32768, so its name can only come
    // from the link below.
    write("dvd.img", std::vector<unsigned char>(4096, 0));
    std::filesystem::create_symlink(folder_ / "dvd.img", folder_ / "by-label" / "\\xd0\\x97\\xd0\\xb8\\xd0\\xb1\\x20Ro");
    std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "by-label" / "DANGLING");
    const std::string root = folder_.string();
    writeMountInfo("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                   "40 28 7:0 / /mnt/iso ro - iso9660 " + root + "/game.iso ro\n"
                   "41 28 7:1 / /mnt/my\\040udf ro - udf " + root + "/dvd.img ro\n"
                   "42 28 7:2 / /mnt/missing ro - iso9660 " + root + "/missing.iso ro\n");
    // BROKEN has no = and is passed over without using up a letter; the root of MORE ends in a
    // slash already and gets no second one.
    ScopedEnv list("ZIB_DRIVES", "EXTRA=/srv/extra;BROKEN;MORE=/srv/more/");

    // The missing.iso mount keeps its place as F with an empty label: a source that cannot be read
    // does not remove the drive.
    expectDrives(drives().opticalDrives(), {{'D', "GAMEDISC", "/mnt/iso/"},
                                            {'E', "\xC7\xE8\xE1 Ro", "/mnt/my udf/"},
                                            {'F', "", "/mnt/missing/"},
                                            {'G', "EXTRA", "/srv/extra/"},
                                            {'H', "MORE", "/srv/more/"}});
}

TEST_F(MountedDrivesTest, EachCallScansAfresh)
{
    ScopedEnv list("ZIB_DRIVES", nullptr);
    // One object serves both scans, so a result remembered from the first would show as an empty
    // list in the second.
    MountedDrives table = drives();
    writeMountInfo("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n");
    EXPECT_TRUE(table.opticalDrives().empty());
    writeMountInfo("40 28 11:0 / /media/cd ro - iso9660 /dev/zib-no-such-device ro\n");
    expectDrives(table.opticalDrives(), {{'D', "", "/media/cd/"}});
}

TEST_F(MountedDrivesTest, WithoutAMountTableOnlyTheListedFoldersCount)
{
    ScopedEnv list("ZIB_DRIVES", "Dureduvu Ro=/srv/disc");
    expectDrives(drives().opticalDrives(), {{'D', "Dureduvu Ro", "/srv/disc/"}});
}

TEST(MountedDrives, ScansThisMachineWithoutFailing)
{
    ScopedEnv list("ZIB_DRIVES", "GAME=/srv/game");
    const std::vector<Drive> found = MountedDrives().opticalDrives();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().label, "GAME");
    // This machine may have discs of its own mounted, so just the last entry is known. With three
    // drives its letter would be 'D' + 2, F.
    EXPECT_EQ(found.back().letter, static_cast<char>('D' + found.size() - 1));
}

} // namespace
} // namespace plat::real
