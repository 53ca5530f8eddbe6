// The folder watch vouches that nothing changed only while that is true: every kind of change to
// a name in the folder moves its mark, reading does not, and where it cannot see every change (a
// folder gone, another working directory, a forked child, a file system it does not trust) it
// does not vouch at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Recording.h"
#include "core/Errors.h"
#include "core/FolderWatch.h"

namespace tess::testing {
namespace {

namespace fs = std::filesystem;

// The mark once the watch has counted what the kernel queued so far. The thread gets there by
// itself within microseconds; waiting for it here would make the test depend on the scheduler.
std::optional<unsigned long long> Settled(FolderWatch& w) { return w.CaughtUpMark(); }

TEST(FolderWatch, EveryKindOfChangeMovesTheMarkAndReadingDoesNot) {
    TempDir dir;
    dir.write("abundances.txt", "one\n");
    dir.write("other.txt", "x\n");
    fs::create_directory(dir.file("sub"));
    const std::string file = dir.file("abundances.txt");
    FolderWatch w(dir.path());
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"read whole",
         [&] {
             std::ifstream in(file);
             std::string s;
             std::getline(in, s);
         },
         false},
        {"stat",
         [&] {
             struct stat st;
             ::stat(file.c_str(), &st);
         },
         false},
        {"written in place, same size", [&] { dir.write("abundances.txt", "two\n"); }, true},
        {"appended", [&] { std::ofstream(file, std::ios::app) << "more\n"; }, true},
        {"modification time set back",
         [&] {
             const struct timespec t[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
             ::utimensat(AT_FDCWD, file.c_str(), t, 0);
         },
         true},
        {"mode changed", [&] { ::chmod(file.c_str(), 0600); }, true},
        {"replaced by rename",
         [&] {
             dir.write("new.tmp", "three\n");
             fs::rename(dir.file("new.tmp"), file);
         },
         true},
        {"removed", [&] { fs::remove(file); }, true},
        {"made again", [&] { dir.write("abundances.txt", "four\n"); }, true},
        {"another file", [&] { dir.write("other.txt", "y\n"); }, true},
        {"a link made", [&] { fs::create_symlink("other.txt", dir.file("link")); }, true},
        {"a folder made", [&] { fs::create_directory(dir.file("sub2")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<unsigned long long> before = Settled(w);
        ASSERT_TRUE(before.has_value());
        c.act();
        const std::optional<unsigned long long> after = Settled(w);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after != *before, c.changes);
    }
}

// A change made by another process reaches the mark by the watch's own thread, without anyone
// asking the kernel: the click's fast path. (Waits up to ten seconds for the thread.)
TEST(FolderWatch, ItsThreadCountsAnotherProcessesChange) {
    TempDir dir;
    dir.write("masses.txt", "a\n");
    FolderWatch w(dir.path());
    const std::optional<unsigned long long> before = w.Mark();
    ASSERT_TRUE(before.has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FILE* f = std::fopen(dir.file("masses.txt").c_str(), "w");
        const bool ok = f && std::fputs("b\n", f) >= 0 && std::fclose(f) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::optional<unsigned long long> after = w.Mark();
    for (int i = 0; i < 10000 && after == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        after = w.Mark();
    }
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(*after, *before);
}

TEST(FolderWatch, DoesNotVouchWhereItCannotSeeEveryChange) {
    {
        SCOPED_TRACE("no such folder");
        TempDir dir;
        FolderWatch w(dir.file("missing"));
        EXPECT_FALSE(w.Mark().has_value());
    }
    {
        SCOPED_TRACE("a file system whose contents change without notices");
        FolderWatch w("/proc");
        EXPECT_FALSE(w.Mark().has_value());
    }
    {
        SCOPED_TRACE("the folder removed");
        TempDir dir;
        const std::string sub = dir.file("data");
        fs::create_directory(sub);
        FolderWatch w(sub);
        ASSERT_TRUE(w.Mark().has_value());
        fs::remove(sub);
        EXPECT_FALSE(w.CaughtUpMark().has_value());
    }
    {
        SCOPED_TRACE("the folder moved");
        TempDir dir;
        const std::string sub = dir.file("data");
        fs::create_directory(sub);
        FolderWatch w(sub);
        ASSERT_TRUE(w.Mark().has_value());
        fs::rename(sub, dir.file("elsewhere"));
        EXPECT_FALSE(w.CaughtUpMark().has_value());
    }
    {
        SCOPED_TRACE("another working directory");
        TempDir a, b;
        const std::string saved = fs::current_path().string();
        ChangeWorkingDirectory(a.path());
        FolderWatch w(".");
        EXPECT_TRUE(w.Mark().has_value());
        ChangeWorkingDirectory(b.path());
        EXPECT_FALSE(w.Mark().has_value()) << "\".\" is another folder now";
        ChangeWorkingDirectory(a.path());
        EXPECT_FALSE(w.Mark().has_value()) << "what happened in between is not known";
        ChangeWorkingDirectory(saved);
    }
    {
        SCOPED_TRACE("a forked child: the watch's thread stayed with the parent");
        TempDir dir;
        FolderWatch w(dir.path());
        ASSERT_TRUE(w.Mark().has_value());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(w.Mark().has_value() ? 1 : 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(w.Mark().has_value()) << "the parent keeps its watch";
    }
    EXPECT_THROW(ChangeWorkingDirectory("/no/such/folder/at/all"), InOutError);
}

// Which files the folder's notices cover: a name of a plain file with no other link. A link's
// target, or a file also named elsewhere, can change without a notice in this folder.
TEST(FolderWatch, WatchedHereOnlyForAPlainFileWithOneName) {
    TempDir dir;
    dir.write("plain.txt", "x");
    dir.write("twice.txt", "x");
    fs::create_hard_link(dir.file("twice.txt"), dir.file("second-name.txt"));
    fs::create_symlink("plain.txt", dir.file("link.txt"));
    ::mkfifo(dir.file("fifo").c_str(), 0600);
    const struct {
        const char* name;
        bool watched;
    } cases[] = {{"plain.txt", true}, {"twice.txt", false}, {"link.txt", false}, {"fifo", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st;
        ASSERT_EQ(::lstat(dir.file(c.name).c_str(), &st), 0);
        EXPECT_EQ(WatchedHere(st), c.watched);
    }
}

}  // namespace
}  // namespace tess::testing
