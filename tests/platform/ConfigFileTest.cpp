// The game's own files in the configuration folder: where they live, what is read of whatever stands under
// their names, and that a write is whole or not at all, on a full disk and in a folder that cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ConfigFile.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything in a folder but `keep`: what a write left behind.
int othersIn(const fs::path& folder, const std::string& keep) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().filename() != keep;
    return n;
}

TEST(ConfigFile, LivesInTheConfigurationFolderOrTheHomes) {
    ScratchFolder scratch;
    const std::string dir = scratch.path().string();
    {
        ScopedEnv config("XDG_CONFIG_HOME", dir.c_str());
        EXPECT_EQ(configFilePath("settings.ini"), dir + "/kestrin/settings.ini");
    }
    {
        // A relative XDG_CONFIG_HOME names no folder of the user's: the home's is used.
        ScopedEnv relative("XDG_CONFIG_HOME", "config");
        ScopedEnv home("HOME", dir.c_str());
        EXPECT_EQ(configFilePath("settings.ini"), dir + "/.config/kestrin/settings.ini");
    }
    ScopedEnv none("XDG_CONFIG_HOME", "");
    ScopedEnv noHome("HOME", "relative");
    EXPECT_EQ(configFilePath("settings.ini"), "");
    std::string why;
    EXPECT_FALSE(writeConfigFile("", "x", why));
    EXPECT_EQ(readConfigFile("", 4096).status, ConfigText::Status::Missing);
}

TEST(ConfigFile, WritesWholeReadsBackAndRemovesOnlyARegularFile) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "kestrin" / "settings.ini";
    std::string why;
    ASSERT_TRUE(writeConfigFile(file.string(), "volume = 0.5\n", why)) << why;
    ConfigText read = readConfigFile(file.string(), 4096);
    EXPECT_EQ(read.status, ConfigText::Status::Read);
    EXPECT_EQ(read.text, "volume = 0.5\n");
    ASSERT_TRUE(writeConfigFile(file.string(), "sound = off\n", why)) << why;
    EXPECT_EQ(contents(file), "sound = off\n");
    EXPECT_EQ(othersIn(file.parent_path(), "settings.ini"), 0) << "the new file's temporary name is gone";

    // A game killed while it wrote left its unfinished copy; the next write sweeps it away, but not the copy of a
    // game still running (this test's parent stands for one), nor files of other names.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string deadCopy = ".settings.ini." + std::to_string(gone) + "-0.part";
    const std::string liveCopy = ".settings.ini." + std::to_string(::getppid()) + "-3.part";
    for (const std::string& name : {deadCopy, liveCopy, std::string(".window.ini.1-0.part"), std::string("notes.part")})
        std::ofstream(file.parent_path() / name) << "half";
    ASSERT_TRUE(writeConfigFile(file.string(), "sound = off\n", why)) << why;
    EXPECT_FALSE(fs::exists(file.parent_path() / deadCopy));
    EXPECT_TRUE(fs::exists(file.parent_path() / liveCopy));
    EXPECT_TRUE(fs::exists(file.parent_path() / ".window.ini.1-0.part"));
    EXPECT_TRUE(fs::exists(file.parent_path() / "notes.part"));
    for (const std::string& name : {liveCopy, std::string(".window.ini.1-0.part"), std::string("notes.part")})
        fs::remove(file.parent_path() / name);

    // A link (a dotfile manager's) stays a link, its target written; removing forgets the link, not the target.
    const fs::path target = scratch.path() / "dotfiles-settings.ini";
    std::ofstream(target) << "old\n";
    const fs::path link = scratch.path() / "kestrin" / "linked.ini";
    fs::create_symlink(target, link);
    ASSERT_TRUE(writeConfigFile(link.string(), "new\n", why)) << why;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(target), "new\n");
    EXPECT_TRUE(removeConfigFile(link.string(), why)) << why;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(target));

    EXPECT_TRUE(removeConfigFile(file.string(), why)) << why;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(removeConfigFile(file.string(), why)) << "nothing there is nothing to remove";

    // A folder or a named pipe under the name is the user's: neither written over nor removed.
    const fs::path folder = scratch.path() / "folder.ini", fifo = scratch.path() / "fifo.ini";
    fs::create_directories(folder / "inside");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& p : {folder, fifo}) {
        why.clear();
        EXPECT_FALSE(writeConfigFile(p.string(), "x\n", why)) << p;
        EXPECT_EQ(why, "not a regular file") << p;
        why.clear();
        EXPECT_FALSE(removeConfigFile(p.string(), why)) << p;
        EXPECT_EQ(why, "not a regular file") << p;
    }
    EXPECT_TRUE(fs::exists(folder / "inside"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Whatever stands under the name that is not a small regular file is refused with what it is, at once: a named
// pipe without a writer would otherwise hold the start for ever, a huge sparse file fill the memory.
TEST(ConfigFile, WhatIsNotASmallRegularFileIsRefusedWithoutBlocking) {
    ScratchFolder scratch;
    const fs::path fifo = scratch.path() / "fifo.ini", folder = scratch.path() / "folder.ini",
                   huge = scratch.path() / "huge.ini", full = scratch.path() / "full.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 1ll << 30), 0) << "a gigabyte of holes";
        ::close(fd);
    }
    std::ofstream(full, std::ios::binary) << std::string(4096, '#');
    const struct {
        fs::path file;
        ConfigText::Status status;
        const char* reason;
    } cases[] = {
        {fifo, ConfigText::Status::Refused, "is not a regular file (a named pipe)"},
        {folder, ConfigText::Status::Refused, "is not a regular file (a folder)"},
        {huge, ConfigText::Status::Refused, "is larger than 4096 bytes"},
        {full, ConfigText::Status::Read, ""},
        {scratch.path() / "missing.ini", ConfigText::Status::Missing, ""},
    };
    for (const auto& c : cases) {
        const ConfigText read = readConfigFile(c.file.string(), 4096);
        EXPECT_EQ(read.status, c.status) << c.file;
        EXPECT_EQ(read.reason, c.reason) << c.file;
    }
}

// A disk that fills part way through the new file leaves the old one whole, and nothing beside it.
TEST(ConfigFile, AFullDiskLeavesTheOldFileWhole) {
    ScratchFolder scratch;
    const fs::path file = scratch.path() / "settings.ini";
    const std::string old = "[settings]\nvolume = 0.5\n";
    std::string why;
    ASSERT_TRUE(writeConfigFile(file.string(), old, why)) << why;
    {
        const FileSizeLimit limit(8);
        EXPECT_FALSE(writeConfigFile(file.string(), old + "sound = off\nplayer1.color = green\n", why));
        EXPECT_EQ(why, "file too large");
    }
    EXPECT_EQ(contents(file), old);
    EXPECT_EQ(othersIn(scratch.path(), "settings.ini"), 0);
}

TEST(ConfigFile, AFolderThatCannotBeWrittenIsAReasonNotAFile) {
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "kestrin";
    fs::create_directories(folder);
    std::ofstream(folder / "settings.ini") << "old\n";
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    const std::string file = (folder / "settings.ini").string();
    if (::geteuid() != 0) {
        std::string why;
        EXPECT_FALSE(writeConfigFile(file, "new\n", why));
        EXPECT_EQ(why, "no permission");
        EXPECT_FALSE(removeConfigFile(file, why));
    } else {
        // Root writes into a folder whatever its mode says: the writes are tried by a child that has become
        // nobody, to whom the folder belongs and whom its mode binds, as it binds every player.
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(scratch.path().c_str(), 0711), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            std::string why;
            const bool written = writeConfigFile(file, "new\n", why);
            const bool refused = !written && why == "no permission";
            ::_exit(refused && !removeConfigFile(file, why) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 3) << "the child could not become nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the write or the removal was not refused with the reason";
        ::chmod(scratch.path().c_str(), 0700);
    }
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(contents(folder / "settings.ini"), "old\n");
}

TEST(ConfigFile, NamesAndValuesAreQuotedForTheLog) {
    EXPECT_EQ(quotedFileName("/home/a b/kestrin/settings.ini"), "'/home/a b/kestrin/settings.ini'");
    const std::string shown = quotedValue("\x1b[2Jloud'\n");
    for (unsigned char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << shown;
    EXPECT_NE(shown.find("\\'"), std::string::npos) << shown;
}

}  // namespace
