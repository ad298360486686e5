/*
 * Checks reading and writing of INI files by comparing the exact bytes left on disk, so that
 * comments, blank lines, order and letter case count as well as values. Most tests write a file
 * into their own TempDir, act on it through IniFile and read it back with Read. The failure tests
 * also count folder entries to show that a refused save leaves nothing behind. The last test
 * covers the GetPrivateProfile functions, which read numbers by looser rules than IniFile.
 */
#include "platform/IniFile.h"

#include "testsupport/TempDir.h"

using testsupport::TempDir;
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::IniFile;

namespace {

std::string Read(const std::string& path) {
    std::string s;
    platform::ReadWholeFile(path, s);
    return s;
}

// ASSERT_TRUE returns from this helper alone; the calling test is marked failed but runs on.
void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(platform::WriteFileAtomic(path, text)); }

// Counts direct entries only, a subfolder as one. Names starting with a dot are included, so a
// hidden temporary file would be noticed.
long EntryCount(const std::string& folder) {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

// Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        m_OldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_Old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so the low limit never meets the default
        // action of SIGXFSZ, which ends the process.
        setrlimit(RLIMIT_FSIZE, &m_Old);
        signal(SIGXFSZ, m_OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Old {};
    sighandler_t m_OldHandler;
};

}  // namespace

TEST(IniFile, NamesCompareWithoutCase) {
    TempDir dir;
    Write(dir.File("a.ini"), "[Drawing]\nMaxCountOfLines=12\n");
    IniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadInteger("DRAWING", "maxcountoflines", 0), 12);
    EXPECT_TRUE(ini.SectionExists("drawing"));
    EXPECT_TRUE(ini.ValueExists("drawing", "MAXCOUNTOFLINES"));
    ASSERT_TRUE(ini.WriteInteger("drawing", "MAXCOUNTOFLINES", 8));
    // The write found the existing entry despite the other case and kept the file's own spelling
    // of section and key.
    EXPECT_EQ(Read(dir.File("a.ini")), "[Drawing]\nMaxCountOfLines=8\n");
}

TEST(IniFile, ReadsValuesAsTheClassLibraryDoes) {
    TempDir dir;
    Write(dir.File("a.ini"),
          "; comment\r\n[S]\r\nDec = 42 \r\nHex=0x1F\r\nNeg=-7\r\nBad=12abc\r\nEmpty=\r\n"
          "Quoted=\"  spaced  \"\r\nTrue=5\r\nFalse=0\r\nDup=first\r\nDup=second\r\n");
    const IniFile ini(dir.File("a.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "Dec", 0), 42);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Neg", 0), -7);
    // A number must fill the whole value: "12abc" gives the default 99 here, while
    // GetPrivateProfileInt below takes 12 from the same text.
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 99), 99);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 99), 99);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 99), 99);
    EXPECT_EQ(ini.ReadInteger("Nosuch", "Dec", 98), 98);
    EXPECT_EQ(ini.ReadString("S", "Dec", ""), "42");
    // The outer quotes are dropped and the spaces inside them kept; the unquoted "42 " lost its
    // trailing space above.
    EXPECT_EQ(ini.ReadString("S", "Quoted", ""), "  spaced  ");
    EXPECT_EQ(ini.ReadString("S", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "Dup", ""), "first");
    EXPECT_TRUE(ini.ReadBool("S", "True", false));
    EXPECT_FALSE(ini.ReadBool("S", "False", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
    EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
    // Keys come in file order with their own spelling. A duplicate is listed twice, though
    // ReadString returns only the first one's value.
    EXPECT_EQ(ini.ReadSection("s"), (std::vector<std::string>{"Dec", "Hex", "Neg", "Bad", "Empty", "Quoted",
                                                               "True", "False", "Dup", "Dup"}));
}

TEST(IniFile, WritesInPlaceAtSectionEndAndFileEnd) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    Write(path, "; settings\n[First]\nA=1\n; keep me\nB=2\n\n[Second]\nC=3\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("First", "A", "one"));
    ASSERT_TRUE(ini.WriteString("First", "New", "x"));
    ASSERT_TRUE(ini.WriteBool("Third", "Flag", true));
    ASSERT_TRUE(ini.WriteBool("Second", "Off", false));
    // New goes after B=2 but before the blank line that parts the sections. Third did not exist,
    // so it is added at the end with a blank line before it.
    EXPECT_EQ(Read(path),
              "; settings\n[First]\nA=one\n; keep me\nB=2\nNew=x\n\n[Second]\nC=3\nOff=0\n\n[Third]\nFlag=1\n");
}

TEST(IniFile, NewFileHoldsSectionsInOrderOfTheirFirstKey) {
    TempDir dir;
    const std::string path = dir.File("sub.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "x", "none"), "none");
    // Reading a missing file gives defaults and does not create it; the first write does.
    EXPECT_FALSE(platform::FileExists(path));
    ASSERT_TRUE(ini.WriteInteger("B", "k1", 1));
    EXPECT_TRUE(platform::FileExists(path));
    ASSERT_TRUE(ini.WriteInteger("A", "k2", 2));
    ASSERT_TRUE(ini.WriteInteger("B", "k3", 3));
    // "a" matches the existing [A], so k4 joins k2 there instead of opening a third section.
    ASSERT_TRUE(ini.WriteInteger("a", "k4", 4));
    EXPECT_EQ(Read(path), "[B]\nk1=1\nk3=3\n\n[A]\nk2=2\nk4=4\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "A"}));
    // Nothing but the file itself is left in the folder: no temporary files.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(IniFile, ReadsLatin1FileAndWritesUtf8) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    Write(path, "[Viesti]\nTeksti=L\xE4mp\xF6tila\n");
    IniFile ini(path);
    // The byte E4 followed by "m" is not valid UTF-8, so the file is taken as Latin-1.
    EXPECT_EQ(ini.ReadString("viesti", "teksti", ""), "L\u00e4mp\u00f6tila");
    ASSERT_TRUE(ini.WriteString("Viesti", "Toinen", "\u00c5"));
    // The save converts the old line too, so the file never mixes two encodings.
    EXPECT_EQ(Read(path), "[Viesti]\nTeksti=L\u00e4mp\u00f6tila\nToinen=\u00c5\n");
}

TEST(IniFile, SeesChangesOfOtherWriters) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    IniFile mine(path);
    ASSERT_TRUE(mine.WriteInteger("S", "Mine", 1));
    {
        IniFile other(path);
        ASSERT_TRUE(other.WriteInteger("S", "Other", 2));
    }
    EXPECT_EQ(mine.ReadInteger("S", "Other", 0), 2);
    // The object was made before Other was written. Its save must start from the file's present
    // content, or Other=2 would be lost.
    ASSERT_TRUE(mine.WriteInteger("S", "Mine", 3));
    EXPECT_EQ(Read(path), "[S]\nMine=3\nOther=2\n");
}

TEST(IniFile, EraseSectionAndDeleteKey) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    Write(path, "[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.DeleteKey("a", "X"));
    ASSERT_TRUE(ini.EraseSection("b"));
    // Erasing [B] takes its header and keys; the blank line before it belongs to [A] and stays.
    EXPECT_EQ(Read(path), "[A]\ny=2\n\n");
    EXPECT_FALSE(ini.SectionExists("B"));
}

TEST(IniFile, TextThatWouldMakeNewEntriesIsRefusedOrFlattened) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    IniFile ini(path);
    // Written as it stands, this line would read back as key "a" with value "b=1". The next two
    // names could open a section of their own.
    EXPECT_FALSE(ini.WriteString("S", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("S", "k\n[X]", "1"));
    EXPECT_FALSE(ini.WriteString("S]\n[T", "k", "1"));
    ASSERT_TRUE(ini.WriteString("S", "k", "v\n[Injected]\nx=1"));
    EXPECT_FALSE(ini.SectionExists("Injected"));
    // Each line break in a value becomes a space, so the text stays on one line.
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v [Injected] x=1");
}

TEST(IniFile, FailedSaveReportsFalseAndLeavesNoTemporaryFile) {
    TempDir dir;
    IniFile missingFolder(dir.File("no/such/folder/a.ini"));
    EXPECT_FALSE(missingFolder.WriteInteger("S", "k", 1));
    // The default comes back, so the value that could not be saved is not kept in memory either.
    EXPECT_EQ(missingFolder.ReadInteger("S", "k", 5), 5);

    // Something that is no file stands in the way of the rename.
    ASSERT_EQ(mkdir(dir.File("busy.ini").c_str(), 0700), 0);
    ASSERT_TRUE(platform::WriteFileAtomic(dir.File("busy.ini/inside"), "x"));
    IniFile blocked(dir.File("busy.ini"));
    EXPECT_FALSE(blocked.WriteInteger("S", "k", 1));
    // The one entry is busy.ini itself: no temporary file is left, and the missing folders of the
    // first case were not made.
    EXPECT_EQ(EntryCount(dir.Path()), 1);
    EXPECT_EQ(EntryCount(dir.File("busy.ini")), 1);
}

TEST(IniFile, FailedSaveKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.File("a.ini");
    Write(path, "[S]\nk=1\n");
    IniFile ini(path);
    {
        // A file-size limit fails the write part-way, also for root.
        FileSizeLimit limit(4);
        // The new text "[S]\nk=2\n" has 8 bytes, so a limit of 4 stops it halfway. The old file
        // survives only if the new text is written elsewhere first.
        EXPECT_FALSE(ini.WriteInteger("S", "k", 2));
    }
    EXPECT_EQ(Read(path), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(GetPrivateProfile, LeadingDigitsAsWindowsReadsThem) {
    TempDir dir;
    const std::string path = dir.File("tlx.ini");
    Write(path, "[Port]\nA=12abc\nB=0x10\nC=abc\nD= -5 \nE=\n");
    // Digits are read up to the first other character, so "12abc" gives 12; "0x10" is hexadecimal,
    // 16. A value without leading digits or an empty one gives the default -1, like a missing key.
    struct Case { const char* key; int expected; } cases[] = {
        {"A", 12}, {"b", 16}, {"C", -1}, {"D", -5}, {"E", -1}, {"Missing", -1}};
    for (const auto& c : cases) EXPECT_EQ(platform::GetPrivateProfileInt("port", c.key, -1, path), c.expected) << c.key;
    EXPECT_EQ(platform::GetPrivateProfileInt("Port", "A", 7, dir.File("none.ini")), 7);
    EXPECT_EQ(platform::GetPrivateProfileString("PORT", "a", "", path), "12abc");
    EXPECT_EQ(platform::GetPrivateProfileString("Port", "Missing", "d", path), "d");
}
