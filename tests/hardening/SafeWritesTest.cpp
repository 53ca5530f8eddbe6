// Writing files against real faults: symbolic links, FIFOs, devices, read-only files, long names,
// the file-size limit, a second process writing the same files, and SIGKILL at random moments of
// Save and New Group. Each case is a row; the folders are scratch folders, never the user's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../fragments/LibraryFixture.h"
#include "../isotopes/PlotFixture.h"
#include "app/Initialize.h"
#include "core/Errors.h"
#include "core/FolderLock.h"
#include "core/NumberText.h"
#include "core/SaveFolder.h"
#include "core/TemporaryName.h"
#include "core/TextFile.h"
#include "data/DataFolder.h"
#include "fragments/Library.h"
#include "fragments/PickLists.h"
#include "isotopes/Plot.h"
#include "isotopes/Save.h"

namespace tess {
namespace {

using testing::FixtureBytes;
using testing::LibraryData;
using testing::PlotFixture;
using testing::RecordingPlatform;
using testing::TempDir;

// Drives ReplaceFile, PendingFile and the form click handlers against scratch folders, then
// compares bytes and folder listings with what stood there before. Errors come back as text
// through messageOf or as messages recorded by the platform object. Writer, inChild and
// killAtRandom fork real processes, so locks and SIGKILL act as they do between separate programs.
// A second Workspace on the same folder followed by LazyLoadGuard plays the next program start or
// another window. Parents learn a child's outcome from pipes, exit codes and files, since
// expectations that fail in a child do not reach the parent's test result.
const std::vector<std::string> kFixtureFiles = {"Kestra.ini", "elems.txt", "ligands.txt",
                                                "solvents.txt"};

// Only PlatformError becomes text; another exception type passes through and fails the test. An
// empty string is read by the callers as "the command went through".
std::string messageOf(const std::function<void()>& command) {
    try {
        command();
    } catch (const PlatformError& e) {
        return e.what();
    }
    return {};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Uses lstat, which looks at the link itself, so a dangling link still counts as one. False when
// there is nothing at the path.
bool isLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---------------------------------------------------------------- what is at the path

struct TargetCase {
    const char* name;
    // Makes the thing at `path` (in folder `dir`, with a second folder `other` for link
    // targets); returns the file whose content must be the new one, or "" when the write
    // must be refused.
    std::function<std::string(const std::string& dir, const std::string& other,
                              const std::string& path)>
        make;
    // Read only when make returns "", so the rows that expect a write leave it empty.
    const char* refusal;  // part of the message when refused
};

TEST(SafeWrites, WhatIsAtThePath) {
    const std::vector<TargetCase> cases = {
        {"a new name",
         [](const std::string&, const std::string&, const std::string& p) { return p; }, ""},
        {"a plain file",
         [](const std::string&, const std::string&, const std::string& p) {
             ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0644));
             return p;
         },
         ""},
        {"a link to a file kept elsewhere: the target is updated, the link stays",
         [](const std::string&, const std::string& o, const std::string& p) {
             const std::string t = o + "/kept.txt";
             ::close(::open(t.c_str(), O_CREAT | O_WRONLY, 0644));
             // EXPECT and not ASSERT in these lambdas: ASSERT returns without a value, which does
             // not compile in a function that returns a string.
             EXPECT_EQ(::symlink(t.c_str(), p.c_str()), 0);
             return t;
         },
         ""},
        {"a relative link to a link",
         [](const std::string& d, const std::string& o, const std::string& p) {
             const std::string t = o + "/kept.txt";
             ::close(::open(t.c_str(), O_CREAT | O_WRONLY, 0644));
             // Two hops: pattern.txt holds the relative text "hop", which resolves against the
             // folder the link lies in and not the working directory, and hop holds the absolute
             // path of kept.txt. The new bytes must arrive in kept.txt.
             EXPECT_EQ(::symlink(t.c_str(), (d + "/hop").c_str()), 0);
             EXPECT_EQ(::symlink("hop", p.c_str()), 0);
             return t;
         },
         ""},
        {"a dangling link: its target is created",
         [](const std::string&, const std::string& o, const std::string& p) {
             const std::string t = o + "/new.txt";
             // The target does not exist yet, so the write has to create it in the other folder
             // while the link at the path stays.
             EXPECT_EQ(::symlink(t.c_str(), p.c_str()), 0);
             return t;
         },
         ""},
        {"a FIFO",
         [](const std::string&, const std::string&, const std::string& p) {
             // There is no reader, and a blocking open of such a FIFO for writing would wait for
             // one, so the refusal has to come from looking at the file type first.
             EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
             return std::string();
         },
         "is not a plain file"},
        {"a link to a device",
         [](const std::string&, const std::string&, const std::string& p) {
             // The device is reached only by following the link. The mode compared afterwards is
             // the link's own, so replacing the link by a plain file would show as a change.
             EXPECT_EQ(::symlink("/dev/null", p.c_str()), 0);
             return std::string();
         },
         "is not a plain file"},
        {"a folder",
         [](const std::string&, const std::string&, const std::string& p) {
             EXPECT_EQ(::mkdir(p.c_str(), 0755), 0);
             return std::string();
         },
         "is not a plain file"},
        // Tests run as root, who may write anything: the owner's write bit decides.
        {"a read-only file",
         [](const std::string&, const std::string&, const std::string& p) {
             ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0444));
             return std::string();
         },
         "is read-only"},
        {"a link to a read-only file",
         [](const std::string&, const std::string& o, const std::string& p) {
             const std::string t = o + "/locked.txt";
             ::close(::open(t.c_str(), O_CREAT | O_WRONLY, 0444));
             // The bit that decides is the target's 0444. The link itself carries no write
             // protection, so a check of the link alone would let this write through.
             EXPECT_EQ(::symlink(t.c_str(), p.c_str()), 0);
             return std::string();
         },
         "is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, other;
        const std::string path = dir.file("pattern.txt");
        // Has to run before the link and lstat checks below, as it puts the thing at the path that
        // they look at.
        const std::string written = c.make(dir.path(), other.path(), path);
        const bool wasLink = isLink(path);
        struct stat before;
        // Fills `before` only if something is at the path. It is compared in the refused rows
        // alone, and each of those has made something there.
        const bool existed = ::lstat(path.c_str(), &before) == 0;
        const std::string message = messageOf([&] { ReplaceFile(path, "new\r\n"); });
        if (written.empty()) {
            EXPECT_TRUE(contains(message, c.refusal)) << message;
            EXPECT_TRUE(contains(message, "pattern.txt")) << message;
            struct stat after;
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode) << "the thing at the path is untouched";
        } else {
            EXPECT_EQ(message, "");
            // Reads the file named by make and not `path`. If the write had put a plain file in
            // place of the link, reading through `path` would show the new text while the real
            // target still held the old.
            std::ifstream in(written, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new\r\n");
            EXPECT_EQ(isLink(path), wasLink) << "a link stays a link";
            (void)existed;
        }
        // Both folders are searched, since a write through a link lands in the second one and
        // could leave its temporary there.
        for (const TempDir* d : {&dir, &other})
            for (const auto& n : d->list()) EXPECT_FALSE(IsTemporaryName(n)) << n;
    }
}

// Two ways to reach 0640. The existing file was set to it by chmod and must keep it through the
// replacement. The new file gets it from the umask: 0666 without the bits of 027 is 0640.
TEST(SafeWrites, ReplacingKeepsPermissionsAndANewFileFollowsTheUmask) {
    TempDir dir;
    dir.write("p.txt", "old");
    ::chmod(dir.file("p.txt").c_str(), 0640);
    ReplaceFile(dir.file("p.txt"), "new");
    struct stat st;
    ASSERT_EQ(::stat(dir.file("p.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The umask belongs to the whole process, so it is put back straight after the write and
    // before an ASSERT can leave the test.
    const mode_t old = ::umask(027);
    ReplaceFile(dir.file("q.txt"), "new");
    ::umask(old);
    ASSERT_EQ(::stat(dir.file("q.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeWrites, LongestLegalNamesCanBeSaved) {
    // Linux allows 255 bytes in a file name, so a temporary named by adding to the target's name
    // would not fit at the upper end. With 255 the name is 251 letters and ".txt". The first write
    // creates the file and the second replaces it, so both paths meet the long name.
    for (size_t length : {239u, 250u, 255u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const std::string name = std::string(length - 4, 'p') + ".txt";
        ReplaceFile(dir.file(name), "first");
        ReplaceFile(dir.file(name), "second");
        EXPECT_EQ(dir.read(name), "second");
        EXPECT_EQ(dir.list(), std::vector<std::string>{name});
    }
}

// ---------------------------------------------------------------- temporaries

// Runs `body` in a forked child that says when it is ready and then waits to be released (and
// runs `atRelease`) or killed.
class Writer {
  public:
    // The child runs `body`, sends one byte and then blocks on the release pipe. The parent's read
    // waits for that byte, so once Started() is true whatever `body` opened or locked is in place.
    // Started() stays false if a pipe or the fork fails. The child leaves by _exit, so destructors
    // and exit handlers copied from the parent do not run in it.
    explicit Writer(const std::function<bool()>& body,
                    const std::function<void()>& atRelease = {}) {
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!body()) ::_exit(2);
            (void)!::write(ready_[1], "r", 1);
            char c;
            (void)!::read(release_[0], &c, 1);
            if (atRelease) atRelease();
            ::_exit(0);
        }
        char c;
        started_ = pid_ > 0 && ::read(ready_[0], &c, 1) == 1;
    }
    // Release comes before the closes because it writes to the pipe and waits for the child. After
    // an earlier Release or Kill it returns at once, as pid_ is -1 by then. Closing a descriptor
    // still at -1 only fails with EBADF.
    ~Writer() {
        Release();
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
    }
    bool Started() const { return started_; }
    // True only if the child then ended by itself with status 0; a second call gives false. The
    // parent keeps its own copy of the read end, so the write raises no SIGPIPE even when the
    // child is already dead.
    bool Release() {
        if (pid_ <= 0) return false;
        (void)!::write(release_[1], "x", 1);
        return reap();
    }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        reap();
    }

  private:
    // Clearing pid_ makes the wait happen once and keeps a later Kill from signalling an id that
    // the system may have given to another process.
    bool reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    bool started_ = false;
};

// Goes by the form of the name alone and says nothing about whether the maker still runs.
std::vector<std::string> temporariesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const std::string& n : dir.list())
        if (IsTemporaryName(n)) names.push_back(n);
    return names;
}

// Real writers: one killed with SIGKILL in the middle of its write, one still writing, and one
// killed after forking a child that still holds its temporary open (and so locked).
TEST(SafeWrites, StaleTemporariesGoAtTheNextStartHeldOnesStay) {
    LibraryData d;
    // Its name resembles a temporary's but must not match the full form: the counts of 3 and 2
    // below cover the writers' files only.
    d.dir.write(".tess-abc123.tmp", "a file of the user's that looks like a temporary");
    // Static, so that the release lambda can reach it without a capture. Both lambdas run in the
    // same child, which sets its own copy; the pointer in the test process stays null.
    static PendingFile* writing = nullptr;
    Writer live(
        [&] {
            writing = new PendingFile(d.dir.file("ligands.txt"), WriteFor::DataFolder);
            writing->Write("being written");
            return true;
        },
        [] { delete writing; });
    ASSERT_TRUE(live.Started());
    // The maker forks a child, which keeps the temporary's descriptor, and is killed. The child
    // ends when its release pipe is written or closed, however this test ends.
    struct Pipes {
        int fds[4] = {-1, -1, -1, -1};
        // fds[3] is the write end of the second pipe, or -1 if that pipe was not made. The byte
        // wakes the forked child from its read, so it ends even when an ASSERT leaves the test
        // early.
        ~Pipes() {
            if (fds[3] >= 0) (void)!::write(fds[3], "x", 1);
            for (int fd : fds) ::close(fd);
        }
    } pipes;
    ASSERT_EQ(::pipe(pipes.fds), 0);
    ASSERT_EQ(::pipe(pipes.fds + 2), 0);
    int* forkedReady = pipes.fds;
    int* forkedRelease = pipes.fds + 2;
    Writer forking([&] {
        // Not deleted on purpose: deleting a PendingFile would remove the temporary, and the case
        // needs it to outlive its maker.
        auto* left = new PendingFile(d.dir.file("elems.txt"), WriteFor::DataFolder);
        left->Write("x");
        if (::fork() == 0) {
            (void)!::write(forkedReady[1], "r", 1);
            ::close(forkedRelease[1]);
            // The child has just closed its copy of the write end. While it held one itself, its
            // read could not see end of file when the others close theirs.
            char c;
            (void)!::read(forkedRelease[0], &c, 1);
            ::_exit(0);
        }
        char c;
        // Waits for the forked child's own byte, so when the maker is killed the child certainly
        // exists and holds the descriptor. A flock belongs to the open file that both share, so it
        // lasts until the last copy is closed.
        return ::read(forkedReady[0], &c, 1) == 1;
    });
    ASSERT_TRUE(forking.Started());
    // SIGKILL goes to the maker alone; the child it forked lives on and keeps the lock.
    forking.Kill();
    // Last, as each new write removes what a killed one left.
    Writer killed([&] {
        auto* left = new PendingFile(d.dir.file("solvents.txt"), WriteFor::DataFolder);
        // The object is left undeleted and the child is ended by SIGKILL, so no destructor tidies
        // up and the temporary stays behind.
        left->Write(std::string(300000, 'k'));
        return true;
    });
    ASSERT_TRUE(killed.Started());
    killed.Kill();
    // One temporary each from the live writer, the forked child and the killed writer.
    ASSERT_EQ(temporariesIn(d.dir).size(), 3u);

    d.Load();
    EXPECT_TRUE(d.dir.exists(".tess-abc123.tmp")) << "a file the program did not make stays";
    EXPECT_EQ(temporariesIn(d.dir).size(), 2u)
        << "the killed writer's temporary is gone; the held ones stay";
    // The killed write was for solvents.txt and had not been put in place, so the file still holds
    // the fixture's bytes.
    EXPECT_EQ(d.dir.read("solvents.txt"), FixtureBytes("solvents.txt"));

    // The live writer ends by removing its own; the forked child lets go of the other.
    EXPECT_TRUE(live.Release());
    ASSERT_EQ(::write(forkedRelease[1], "x", 1), 1);
    // The forked child is not this process's to wait for: its end shows as the lock coming free.
    {
        // The live writer has removed its temporary on release, so the one left is the file the
        // forked child had open.
        const std::vector<std::string> held = temporariesIn(d.dir);
        ASSERT_EQ(held.size(), 1u);
        const int fd = ::open(d.dir.file(held[0]).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Blocks until the forked child's lock is gone, which spares the test a sleep. The
        // descriptor is closed before the next start, so the test itself holds no lock on the file
        // by then.
        ASSERT_EQ(::flock(fd, LOCK_SH), 0);
        ::close(fd);
    }
    // Their writers gone, the next start removes what is left.
    RecordingPlatform p;
    Workspace ws(p, d.dir.path());
    LazyLoadGuard(ws);
    std::vector<std::string> expected = kFixtureFiles;
    // Goes to the front because the listing is compared in byte order, where '.' comes before 'K'.
    expected.insert(expected.begin(), ".tess-abc123.tmp");
    EXPECT_EQ(d.dir.list(), expected);
    EXPECT_EQ(d.dir.read(".tess-abc123.tmp"), "a file of the user's that looks like a temporary");
}

// What a write into a folder removes, by the name and the thing found there. Only a plain file
// with a name of the temporaries' form whose maker is certainly gone goes.
TEST(SafeWrites, OnlyTemporariesWhoseMakerIsGoneAreRemoved) {
    const std::string stem = TemporaryNameStem();  // ".tess-PID-START-BOOT-"
    // The search starts one before the final dash and so finds the dash in front of BOOT. For
    // ".tess-41-7-0a1b2c3d-", 20 characters long, it starts at 18, finds the dash at 10, and the
    // boot part is the 8 characters from 11.
    const size_t bootAt = stem.rfind('-', stem.size() - 2) + 1;
    const std::string boot = stem.substr(bootAt, 8);
    std::string otherBoot = boot;
    // The result differs from the real boot part in one character and still has the right form, so
    // the row tests the value and not the syntax.
    otherBoot[0] = boot[0] == '0' ? '1' : '0';
    const std::string pid = std::to_string(::getpid());
    // A process that has ended and been waited for: its id names no process now, or one started
    // later (start time 1 is the first tick after boot, long before this test).
    const pid_t ended = ::fork();
    // Until waitpid has collected it, an ended child still occupies its process id, so the wait
    // below is what makes the id free.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const std::string goneMaker = ".tess-" + std::to_string(ended) + "-1-" + boot + "-";

    enum Kind { File, Link, Folder };
    struct Case {
        std::string name;
        Kind kind;
        // Whether a write of another file, p.txt, into the same folder clears this one away.
        bool removed;
    };
    const std::vector<Case> cases = {
        {".tess-ABC123.tmp", File, false},
        {".tess-QWERTY.tmp", File, false},
        {".tess-" + pid + "-1-" + boot + ".tmp", File, false},             // no tag
        {goneMaker + "ABCDE.tmp", File, false},                            // a tag of five
        {goneMaker + "ABCDEF.tmp.bak", File, false},                       // another ending
        {".tess--1-" + boot + "-ABCDEF.tmp", File, false},                 // no process id
        {".tess-" + pid + "-1-" + "ZZZZZZZZ-ABCDEF.tmp", File, false},     // not a boot id
        {stem + "ABCDEF.tmp", File, false},                                // this process: alive
        {goneMaker + "ABCDEF.tmp", File, true},                            // ended, waited for
        {".tess-" + pid + "-1-" + boot + "-ABCDEF.tmp", File, true},       // id now another's
        {".tess-" + pid + "-1-" + otherBoot + "-ABCDEF.tmp", File, true},  // another boot
        {goneMaker + "LINKED.tmp", Link, false},
        {goneMaker + "FOLDER.tmp", Folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, other;
        other.write("target.txt", "the link's target");
        switch (c.kind) {
            case File:
                dir.write(c.name, "content");
                break;
            case Link:
                // The name has the full form and its maker is gone, so only the file type protects
                // it. The target lies in the other folder and is checked too, as a cleanup that
                // followed the link would harm it.
                ASSERT_EQ(::symlink(other.file("target.txt").c_str(), dir.file(c.name).c_str()), 0);
                break;
            case Folder:
                ASSERT_EQ(::mkdir(dir.file(c.name).c_str(), 0755), 0);
                break;
        }
        // The write that sets off the cleanup; its own target has nothing to do with the file
        // under test.
        ReplaceFile(dir.file("p.txt"), "new\r\n");
        EXPECT_EQ(dir.exists(c.name), !c.removed);
        if (c.kind == File && !c.removed) {
            EXPECT_EQ(dir.read(c.name), "content");
        }
        EXPECT_EQ(other.read("target.txt"), "the link's target");
        EXPECT_EQ(dir.read("p.txt"), "new\r\n");
    }
}

// ---------------------------------------------------------------- file-size limit

TEST(SafeWrites, FileSizeLimitFailsWithAMessageInsteadOfKillingTheProgram) {
    TempDir dir;
    dir.write("p.txt", "old content");
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege and would hamper the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ ends a process that writes past its limit. With the signal ignored
        // the write fails with EFBIG, which can be turned into a message.
        IgnoreFileSizeSignal();
        // Soft and hard limit are 4096 bytes and the text has 100000, so the write fails part of
        // the way through. Exit code 2 means the limit could not be set, 1 that the message lacked
        // the file name or the hint.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const std::string message =
            messageOf([&] { ReplaceFile(dir.file("p.txt"), std::string(100000, 'x')); });
        ::_exit(contains(message, "ulimit -f") && contains(message, "p.txt") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("p.txt"), "old content");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"p.txt"});
}

// ---------------------------------------------------------------- the pattern save dialog

struct PatternSaveCase {
    const char* name;
    // The path chosen in the dialog, made ready in the data folder `d` (and `other`).
    std::function<std::string(LibraryData& d, const TempDir& other)> choose;
    // Button indexes: 0 replaces, 1 cancels, and an empty list acts as a closed dialog. Most
    // refused rows still queue 0, so if the question came by mistake it would be answered with
    // Replace and the byte comparison would show the damage.
    std::vector<int> answers;  // to "The file already exists!!!!"
    bool asks;                 // whether that question comes
    bool written;
    const char* message;  // part of the message shown, "" for none
};

TEST(PatternSaveDialog, NeverWritesOverTessalinesOwnFiles) {
    const std::vector<PatternSaveCase> cases = {
        {"Kestra.ini",
         [](LibraryData& d, const TempDir&) { return d.dir.file("Kestra.ini"); },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"the element table",
         [](LibraryData& d, const TempDir&) { return d.dir.file("elems.txt"); },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"a listed group",
         [](LibraryData& d, const TempDir&) { return d.dir.file("ligands.txt"); },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"a listed group spelled otherwise",
         [](LibraryData& d, const TempDir&) { return d.dir.path() + "/./ligands.txt"; },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"a link elsewhere to a listed group",
         [](LibraryData& d, const TempDir& o) {
             // The chosen path has neither the data folder nor a listed name in it, so only
             // following the link shows which file would be overwritten.
             EXPECT_EQ(::symlink(d.dir.file("ligands.txt").c_str(), o.file("mine.txt").c_str()), 0);
             return o.file("mine.txt");
         },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"abundances.txt in the data folder",
         [](LibraryData& d, const TempDir&) {
             d.dir.write("abundances.txt", "abundances");
             return d.dir.file("abundances.txt");
         },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"masses.txt in the data folder",
         [](LibraryData& d, const TempDir&) {
             d.dir.write("masses.txt", "masses");
             return d.dir.file("masses.txt");
         },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"a group listed by another window since (read afresh)",
         [](LibraryData& d, const TempDir&) {
             // The workspace was loaded before this runs, so its list in memory lacks salts.txt.
             // The refusal is possible only if Kestra.ini is read again at save time.
             d.dir.write("salts.txt", "0\t0\t0\tNewFragment\r\n");
             AppendLine(d.dir.file("Kestra.ini"), "salts.txt", WriteFor::DataFolder);
             return d.dir.file("salts.txt");
         },
         {0},
         false,
         false,
         "files Tessaline itself reads"},
        {"a listed group file that is missing",
         [](LibraryData& d, const TempDir&) {
             // The name is listed but nothing is on disk, so a check limited to existing files
             // would miss it, and the pattern would then stand where a group is expected.
             AppendLine(d.dir.file("Kestra.ini"), "lost.txt", WriteFor::DataFolder);
             return d.dir.file("lost.txt");
         },
         {},
         false,
         false,
         "files Tessaline itself reads"},
        {"an existing file, Cancel",
         [](LibraryData&, const TempDir& o) {
             o.write("p.txt", "old");
             return o.file("p.txt");
         },
         {1},
         true,
         false,
         ""},
        {"an existing file, dialog closed",
         [](LibraryData&, const TempDir& o) {
             o.write("p.txt", "old");
             return o.file("p.txt");
         },
         {},
         true,
         false,
         ""},
        {"an existing file, Replace",
         [](LibraryData&, const TempDir& o) {
             o.write("p.txt", "old");
             return o.file("p.txt");
         },
         {0},
         true,
         true,
         ""},
        {"a new file next to the data files",
         [](LibraryData& d, const TempDir&) { return d.dir.file("pattern.txt"); },
         {},
         false,
         true,
         ""},
        {"a FIFO: refused before any question",
         [](LibraryData&, const TempDir& o) {
             EXPECT_EQ(::mkfifo(o.file("p.txt").c_str(), 0644), 0);
             return o.file("p.txt");
         },
         {},
         false,
         false,
         "is not a plain file"},
        {"a read-only file: refused before any question",
         [](LibraryData&, const TempDir& o) {
             o.write("p.txt", "old");
             ::chmod(o.file("p.txt").c_str(), 0444);
             return o.file("p.txt");
         },
         {},
         false,
         false,
         "is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryData d;
        d.Load();
        TempDir other;
        // A drawn pattern: the worked example of the plot.
        TForm11& f = d.ws.Form11;
        f.mz = 71;
        f.lz = 4;
        // Sized 3 * 4 + 71 + 1 = 84, so the valid indexes are 0 to 83 and the three bins set below
        // fit.
        f.mc.assign(3 * 4 + 71 + 1, 0.0);
        f.mc[71] = 100.0;
        f.mc[73] = 200.0 / 3;
        f.mc[75] = 100.0 / 9;
        f.wcal = 72.0;
        d.ws.fw = 71.0;
        form11::Spectrum1Click(d.ws);
        // Drops what loading and drawing may have reported, so messages[0] below can only come
        // from the save.
        d.platform.messages.clear();

        // Has to come after Load and before the snapshot: some rows change the data folder behind
        // the loaded workspace, and those changes belong to the "before" state.
        const std::string path = c.choose(d, other);
        std::map<std::string, std::string> before;
        for (const auto& n : d.dir.list()) before[n] = n == "pattern.txt" ? "" : d.dir.read(n);
        d.platform.saveAnswers.push_back(path);
        for (int a : c.answers) d.platform.askAnswers.push_back(a);
        form11::SaveNormal1Click(d.ws);

        const std::string shown = d.platform.messages.empty() ? "" : d.platform.messages[0];
        if (*c.message) {
            EXPECT_TRUE(contains(shown, c.message)) << shown;
        } else {
            EXPECT_EQ(shown, "");
        }
        EXPECT_EQ(d.platform.questions.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            // rfind with position 0 matches only at the start of the text, so this is a "begins
            // with" test.
            EXPECT_EQ(d.platform.questions[0].rfind("The file already exists!!!!\n", 0), 0u);
        }
        struct stat st;
        // stat follows links, and a FIFO gives false. That matters below, where opening a FIFO for
        // reading would block.
        const bool plain = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (c.written) {
            ASSERT_TRUE(plain);
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                      form11::SaveNormalText(d.ws));
        }
        for (const auto& [n, bytes] : before)
            if (n != "pattern.txt") {
                EXPECT_EQ(d.dir.read(n), bytes) << n;
            }
        // The row's name switches this check on: a row whose name lacks "existing" is not compared
        // with "old", so keep the word when renaming one.
        if (!c.written && plain && contains(c.name, "existing")) {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
        }
    }
}

TEST(PatternSaveDialog, OversizedSaveSpecialIsRefusedBeforeTheDialog) {
    struct Case {
        const char* name;
        int span;
        void (*command)(Workspace&);
        bool refused;
    };
    // Save Special grows with the square of the bins: 10,000 significant bins (20,001 written)
    // would make 400 MB; Save Normal of the same pattern is under a megabyte.
    const std::vector<Case> cases = {
        {"Save Special, 10,000 bins", 10000, form11::Save1Click, true},
        {"Save Special, 30,000 bins", 30000, form11::Save1Click, true},
        {"Save Normal, 10,000 bins", 10000, form11::SaveNormal1Click, false},
        {"Save Special, 1,000 bins", 1000, form11::Save1Click, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotFixture t;
        // `span` significant bins of 50 around bin 2 span.
        std::map<int, double> bins;
        // For a span of 1000 this fills bins 1000 to 1999, the first with 100 and the rest with
        // 50.
        for (int i = 0; i < c.span; ++i) bins[c.span + i] = i == 0 ? 100.0 : 50.0;
        t.setPattern(2 * c.span, c.span, bins, 2.0 * c.span, 2.0 * c.span);
        t.f.span = form11::SignificantBins(t.f);  // as a drawing leaves it
        // Makes sure the pattern has the number of significant bins the row is named for;
        // otherwise the size limit would be tested with another size.
        ASSERT_EQ(t.f.span, c.span);
        t.platform.messages.clear();
        t.platform.saveAnswers.push_back(t.dir.file("p.txt"));
        c.command(t.ws);
        if (c.refused) {
            ASSERT_EQ(t.platform.messages.size(), 1u);
            EXPECT_TRUE(contains(t.platform.messages[0], "MB")) << t.platform.messages[0];
            // The queued path is still there, which shows that no save dialog took it.
            EXPECT_EQ(t.platform.saveAnswers.size(), 1u) << "refused before the dialog";
            EXPECT_FALSE(t.dir.exists("p.txt"));
        } else {
            EXPECT_TRUE(t.platform.messages.empty());
            // PatternFileBytes must give the exact length of the file written, for Save Special
            // (true) as well as Save Normal (false).
            EXPECT_EQ(static_cast<long long>(t.dir.read("p.txt").size()),
                      form11::PatternFileBytes(t.ws, c.command == form11::Save1Click));
        }
    }
}

// ---------------------------------------------------------------- saving a group

struct GroupSaveCase {
    const char* name;
    std::function<void(LibraryData&)> prepare;
    const char* message;  // part of the refusal
};

// A folder beside the data folder holding a group file, for Kestra.ini lines that lead out.
const TempDir& outsideDir() {
    // Static, so the path written into Kestra.ini by a row is the same folder that the checks at
    // the end look at.
    static TempDir dir;
    dir.write("outside.txt", "1\t1\t1\toutside\r\n");
    return dir;
}

TEST(GroupSave, WritesOnlyAWholeLoadedGroup) {
    const std::vector<GroupSaveCase> cases = {
        {"a load that stopped at a bad count on line 2",
         [](LibraryData& d) {
             // The second line starts with "x" where a count belongs, so loading stops after one
             // of three rows. Saving that table would drop vacancy and oxo from the file.
             d.dir.write("ligands.txt", "2\t3\t2\tacetate\r\nx\t0\t0\tvacancy\r\n0\t0\t1\toxo\r\n");
             d.ws.Form3.SpinEdit1.SetValue(2);
         },
         "does not hold the whole group"},
        {"another group's rows under the Group box (its file is missing)",
         [](LibraryData& d) {
             ::unlink(d.dir.file("ligands.txt").c_str());
             // The table still shows the solvents while the Group box says 2, so a save would
             // write one group's rows under another's name.
             d.ws.Form3.SpinEdit1.SetValue(2);
         },
         "does not hold the whole group"},
        {"no fragments left",
         [](LibraryData& d) {
             // The solvents fixture has five fragments: benzene, methane, ethanol, water and
             // acetone. Five removals empty the table.
             for (int i = 0; i < 5; ++i) form3::RemoveClick(d.ws);
         },
         "has no fragments left"},
        {"a Kestra.ini line leading out of the data folder",
         [](LibraryData& d) {
             // "../" and the other folder's base name lead there because both scratch folders lie
             // in the same parent folder.
             AppendLine(d.dir.file("Kestra.ini"),
                        "../" + BaseNameOf(outsideDir().path()) + "/outside.txt",
                        WriteFor::DataFolder);
             // Set back to 0 so that Load reads the changed Kestra.ini again. The appended line
             // then becomes group 3, after the two already listed.
             d.ws.init_check = 0;
             d.Load();
             d.ws.Form3.SpinEdit1.SetValue(3);
         },
         "lies outside the data folder"},
        {"an absolute Kestra.ini line",
         [](LibraryData& d) {
             AppendLine(d.dir.file("Kestra.ini"), outsideDir().file("outside.txt"),
                        WriteFor::DataFolder);
             d.ws.init_check = 0;
             d.Load();
             d.ws.Form3.SpinEdit1.SetValue(3);
         },
         // Names are joined to the data folder, so this one cannot even be read there.
         "was not saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryData d;
        d.Open();
        messageOf([&] { c.prepare(d); });  // a failing load shows its own error
        d.platform.messages.clear();
        std::map<std::string, std::string> before;
        // Taken after prepare, which changes files itself; only what SaveClick does is under test.
        for (const auto& n : d.dir.list()) before[n] = d.dir.read(n);
        form3::SaveClick(d.ws);
        ASSERT_EQ(d.platform.messages.size(), 1u);
        EXPECT_TRUE(contains(d.platform.messages[0], c.message)) << d.platform.messages[0];
        EXPECT_TRUE(contains(d.platform.messages[0], "was not saved")) << d.platform.messages[0];
        for (const auto& [n, bytes] : before) EXPECT_EQ(d.dir.read(n), bytes) << n;
        // Matches the two rows whose names contain "Kestra.ini line", so this wording matters too.
        if (contains(c.name, "Kestra.ini line")) {
            if (contains(c.message, "outside")) {
                // Reading a group through a path that leads out still works; it is the save that
                // is refused.
                EXPECT_EQ(d.FragmentRow(0), "outside|1|1|1") << "the group was loaded (to be read)";
            }
            EXPECT_EQ(outsideDir().list(), std::vector<std::string>{"outside.txt"});
            EXPECT_EQ(outsideDir().read("outside.txt"), "1\t1\t1\toutside\r\n");
        }
    }
}

TEST(GroupSave, AWholeGroupEditedSinceIsSaved) {
    LibraryData d;
    d.Open();
    // Selects fragment 2, counted from 1: methane, which is then missing from the expected file.
    d.ws.Form3.SpinEdit2.SetValue(2);
    form3::RemoveClick(d.ws);
    form3::NewClick(d.ws);
    d.ws.Form3.Fragment.Text = "ethyl acetate";
    form3::UpdateClick(d.ws);
    form3::SaveClick(d.ws);
    EXPECT_TRUE(d.platform.messages.empty());
    // The new fragment comes last with counts of 0, as only its name was filled in, and the space
    // in the name is written as an underscore.
    EXPECT_EQ(d.dir.read("solvents.txt"),
              "6\t6\t0\tbenzene\r\n2\t6\t1\tethanol\r\n0\t2\t1\twater\r\n3\t6\t1\tacetone\r\n"
              "0\t0\t0\tethyl_acetate\r\n");
}

TEST(GroupSave, UpdateRefusesNamesThatWouldBreakTheFile) {
    // The fourth name needs its length given: built from the bare literal, the string would end at
    // the NUL and be the harmless "meth". The 8 counts four letters, the NUL and three letters.
    const std::vector<std::string> names = {"meth\tane", "methane\r\n", "methane\nwater",
                                            std::string("meth\0ane", 8), "methane\r"};
    for (const auto& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        LibraryData d;
        d.Open();
        d.ws.Form3.SpinEdit2.SetValue(2);
        d.ws.Form3.Fragment.Text = name;
        form3::UpdateClick(d.ws);
        ASSERT_EQ(d.platform.messages.size(), 1u);
        EXPECT_TRUE(contains(d.platform.messages[0], "must not contain tabs, line ends"));
        // FragmentRow counts from 0 and SpinEdit2 from 1, so row 1 is the selected methane, which
        // must be unchanged.
        EXPECT_EQ(d.FragmentRow(1), "methane|1|4|0");
    }
}

TEST(GroupSave, GroupFileWithCrOnlyLineEndsLoadsLineByLine) {
    LibraryData d;
    d.dir.write("solvents.txt", "6\t6\t0\tbenzene\r1\t4\t0\tmethane\r2\t6\t1\tethanol\r");
    d.Open();
    ASSERT_EQ(d.ws.Form3.StringGrid2.RowCount(), 3);
    EXPECT_EQ(d.FragmentRow(0), "benzene|6|6|0");
    EXPECT_EQ(d.FragmentRow(2), "ethanol|2|6|1");
}

TEST(NumberTexts, UnderflowIsAConversionErrorLikeOverflow) {
    // The range is that of double, whose smallest positive value is about 4.9E-324.
    // "0.0000001e-320" looks close to it but is 1e-327, too small; 1e400 lies beyond the upper end
    // of about 1.8e308.
    for (const char* text : {"1e-400", "-1E-330", "0.0000001e-320", "1e400"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToFloat(text), ConversionError);
    }
    // A zero mantissa is exactly zero whatever the exponent, so this is no underflow. The next
    // line is the smallest value that must still be accepted.
    EXPECT_EQ(StrToFloat("0e-400"), 0.0L);
    EXPECT_GT(StrToFloat("4.9E-324"), 0.0L);
}

// ---------------------------------------------------------------- two instances

// Runs `body` in a child process; returns its exit status (0: fine).
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
            rc = 9;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct OnDiskChangeCase {
    const char* name;
    // An index into Overwrite, Reload, Cancel. With no value nothing is queued, and the question
    // counts as closed.
    std::optional<int> answer;  // to the question; none: closed
    const char* fileHolds;      // whose content the group file holds at the end
    const char* tableRow0;
};

TEST(TwoInstances, SaveOfAGroupChangedOnDiskAsksOverwriteReloadOrCancel) {
    const std::vector<OnDiskChangeCase> cases = {
        {"Overwrite", 0, "mine", "mine|6|6|0"},
        {"Reload", 1, "theirs", "theirs|6|6|0"},
        {"Cancel", 2, "theirs", "mine|6|6|0"},
        {"closed", std::nullopt, "theirs", "mine|6|6|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryData d;
        // Must come before the other instance saves, so that this window's copy is out of date.
        d.Open();
        // Another Tessaline on the same folder saves the group first.
        const int rc = inChild([&] {
            RecordingPlatform p;
            Workspace other(p, d.dir.path());
            LazyLoadGuard(other);
            other.Form3.StringGrid2.SetCell(form3::FragmentCol::Name, 0, "theirs");
            form3::SaveClick(other);
            // For the other instance the file is as it loaded it, so its save must raise neither a
            // message nor a question.
            return p.messages.empty() && p.questions.empty() ? 0 : 1;
        });
        ASSERT_EQ(rc, 0);
        d.ws.Form3.StringGrid2.SetCell(form3::FragmentCol::Name, 0, "mine");
        if (c.answer) d.platform.askAnswers.push_back(*c.answer);
        form3::SaveClick(d.ws);
        ASSERT_EQ(d.platform.questions.size(), 1u);
        EXPECT_TRUE(contains(d.platform.questions[0], "has changed on disk"));
        EXPECT_EQ(d.platform.questionButtons[0],
                  (std::vector<std::string>{"Overwrite", "Reload", "Cancel"}));
        EXPECT_EQ(
            d.dir.read("solvents.txt").rfind(std::string("6\t6\t0\t") + c.fileHolds + "\r\n", 0),
            0u);
        // Reload throws away this window's edit, while Cancel and closing keep it in the table
        // although the file holds the other one.
        EXPECT_EQ(d.FragmentRow(0), c.tableRow0);
        // Whatever was chosen, a second save asks no more unless the file changes again.
        d.platform.askAnswers.clear();
        form3::SaveClick(d.ws);
        // Counts both saves together. After Overwrite or Reload the window is in step with the
        // file, so the total stays 1. After Cancel or closing they still differ, so the second
        // save asks again and makes it 2.
        EXPECT_EQ(d.platform.questions.size(), c.answer == 0 || c.answer == 1 ? 1u : 2u);
    }
}

TEST(TwoInstances, AddingThirtyGroupsEachAtOnceLosesNone) {
    LibraryData d;
    d.Load();
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                RecordingPlatform p;
                Workspace ws(p, d.dir.path());
                LazyLoadGuard(ws);
                for (int i = 1; i <= 30; ++i) {
                    ws.Form6.Edit1.Text = prefix + std::to_string(i);
                    form6::OK1Click(ws);
                    // Expectations in a child would go unseen, so a message from a failed addition
                    // is passed on as the exit code.
                    if (!p.messages.empty()) rc = 1;
                }
            } catch (...) {
                rc = 9;
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto lines = ReadLines(d.dir.file("Kestra.ini"));
    // Three lines from the fixture and 2 * 30 added ones. Fewer would mean that one process had
    // overwritten the other's line.
    EXPECT_EQ(lines.size(), 63u);
    for (const char* prefix : {"a", "b"})
        for (int i = 1; i <= 30; ++i) {
            const std::string name = prefix + std::to_string(i) + ".txt";
            EXPECT_EQ(std::count(lines.begin(), lines.end(), name), 1) << name;
            EXPECT_EQ(d.dir.read(name), "0\t0\t0\tNewFragment\r\n");
        }
    // The window that created a group sees the other window's groups too.
    d.ws.Form6.Edit1.Text = "c1";
    form6::OK1Click(d.ws);
    // Two fixture groups, the sixty from the children and c1. The window was loaded when there
    // were two, so it has to take in the others while adding its own.
    EXPECT_EQ(d.ws.ngroup, 63);
    EXPECT_EQ(d.ws.groupf[63], "c1.txt");
    EXPECT_EQ(d.ws.Form3.SpinEdit1.Value(), 63);
}

// ---------------------------------------------------------------- SIGKILL at random moments

// The kill loops check what a killed process leaves, not what a power loss leaves, so they may
// run in a memory file system where flushing to the disk costs nothing; elsewhere they run too.
class MemoryTempFolder {
  public:
    // Declare it ahead of the LibraryData whose scratch folder it is meant to place: TMPDIR has to
    // be set before that folder is made.
    MemoryTempFolder() {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        struct stat st;
        if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~MemoryTempFolder() {
        // The optional keeps "was unset" apart from "was empty", so the environment goes back to
        // just what it was.
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

  private:
    std::optional<std::string> saved_;
};

// Starts `loop` in a child, waits until it says it is ready, lets it run for a random number
// of microseconds and kills it.
void killAtRandom(std::mt19937& rng, int maxMicroseconds,
                  const std::function<void(int readyFd)>& loop) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        try {
            loop(ready[1]);
        } catch (...) {
            ::_exit(9);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    // The parent has closed its own write end, so if the child dies before it is ready, the read
    // meets end of file and does not hang.
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started)
        ::usleep(
            static_cast<useconds_t>(std::uniform_int_distribution<int>(0, maxMicroseconds)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The checks come after the kill and the wait, so a failing one leaves no child running.
    // ASSERT returns from this function only; the callers carry on and stop at their own
    // HasFailure check.
    ASSERT_TRUE(started) << "the child failed before its loop: " << status;
    // The child must have died by the signal. If its loop gave up with _exit(4) or _exit(5), or an
    // exception gave 9, that status is shown here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
}

TEST(KilledWrites, SaveKilledAtAnyMomentLeavesTheGroupWholeAndNoTemporary) {
    MemoryTempFolder memory;
    LibraryData d;
    const std::string original = FixtureBytes("solvents.txt");
    std::string other = original;
    // The only other content the loop below saves. Each round starts from whichever of the two the
    // last kill left, as the folder is kept for all rounds.
    other.replace(other.find("benzene"), 7, "benzene_B");
    std::mt19937 rng(20261216);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        killAtRandom(rng, 4000, [&](int readyFd) {
            RecordingPlatform p;
            Workspace ws(p, d.dir.path());
            LazyLoadGuard(ws);
            (void)!::write(readyFd, "r", 1);
            for (int n = 0;; ++n) {
                // Alternates the name so that each save has different bytes from the one before;
                // otherwise a torn or lost write could pass unnoticed.
                ws.Form3.StringGrid2.SetCell(form3::FragmentCol::Name, 0,
                                             n % 2 ? "benzene" : "benzene_B");
                form3::SaveClick(ws);
                if (!p.messages.empty() || !p.questions.empty()) ::_exit(4);
            }
        });
        // The next start.
        RecordingPlatform p;
        Workspace ws(p, d.dir.path());
        LazyLoadGuard(ws);
        // Exactly the four fixture files: a temporary left by the killed save must have gone
        // during the load just above.
        EXPECT_EQ(d.dir.list(), kFixtureFiles);
        const std::string now = d.dir.read("solvents.txt");
        EXPECT_TRUE(now == original || now == other) << now;
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(KilledWrites, NewGroupKilledAtAnyMomentLeavesNoTraceOrTheWholeGroup) {
    MemoryTempFolder memory;
    std::mt19937 rng(20261217);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        LibraryData d;
        killAtRandom(rng, 6000, [&](int readyFd) {
            RecordingPlatform p;
            Workspace ws(p, d.dir.path());
            LazyLoadGuard(ws);
            (void)!::write(readyFd, "r", 1);
            // If all the names are used up before the kill, the child waits in pause, so that it
            // still dies by the signal and not by ending.
            for (int n = 1; n < 90; ++n) {
                ws.Form6.Edit1.Text = "g" + std::to_string(n);
                form6::OK1Click(ws);
                if (!p.messages.empty()) ::_exit(5);
            }
            ::pause();
        });
        // The next start: the listed groups are g1 .. gm, each whole; nothing else is there.
        RecordingPlatform p;
        Workspace ws(p, d.dir.path());
        LazyLoadGuard(ws);
        const auto lines = ReadLines(d.dir.file("Kestra.ini"));
        ASSERT_GE(lines.size(), 3u);
        // The fixture's Kestra.ini has three lines, so the rest are groups added before the kill.
        // Group n is then at index 2 + n: g1 at 3, the fourth line.
        const int m = static_cast<int>(lines.size()) - 3;
        std::vector<std::string> expected = kFixtureFiles;
        for (int n = 1; n <= m; ++n) {
            const std::string name = "g" + std::to_string(n) + ".txt";
            EXPECT_EQ(lines[2 + n], name);
            EXPECT_EQ(d.dir.read(name), "0\t0\t0\tNewFragment\r\n");
            expected.push_back(name);
        }
        // Creation order is not name order: g10.txt sorts before g2.txt.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(d.dir.list(), expected) << "an orphan group file or a temporary is left";
        // The name the killed command was creating is free.
        ws.Form6.Edit1.Text = "g" + std::to_string(m + 1);
        // If the kill fell between making the group file and listing it, a leftover file would
        // stand in the way of this name. The expected count is the two fixture groups, the m
        // listed ones and this one.
        form6::OK1Click(ws);
        EXPECT_TRUE(p.messages.empty()) << p.messages[0];
        EXPECT_EQ(ws.ngroup, 2 + m + 1);
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace tess

namespace tess {
namespace {

TEST(PatternSaveDialog, OpensInTheLastFolderOrDocumentsNeverInTheDataFolder) {
    TempDir root;
    // The order matters, as mkdir makes one level only: data has to exist before data/sub.
    for (const char* sub : {"data", "data/sub", "docs", "last"})
        ASSERT_EQ(::mkdir(root.file(sub).c_str(), 0755), 0);
    ASSERT_EQ(::symlink(root.file("data").c_str(), root.file("datalink").c_str()), 0);
    const std::string data = root.file("data");
    struct Case {
        const char* name;
        // In order of preference. An empty entry, a folder that does not exist and one that is or
        // lies in the data folder are passed over.
        std::vector<std::string> candidates;  // last used, documents, home
        std::string opens;
    };
    const std::vector<Case> cases = {
        {"first time: documents", {"", root.file("docs"), root.path()}, root.file("docs")},
        {"the folder last saved to",
         {root.file("last"), root.file("docs"), root.path()},
         root.file("last")},
        {"last saved in the data folder: documents",
         {data, root.file("docs"), root.path()},
         root.file("docs")},
        {"a folder inside the data folder counts as the data folder",
         {root.file("data/sub"), root.file("docs"), root.path()},
         root.file("docs")},
        {"the data folder through a link", {root.file("datalink"), "", root.path()}, root.path()},
        {"no documents folder: home", {"", root.file("nodocs"), root.path()}, root.path()},
        {"home is the data folder: the folder around it", {"", "", data}, root.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data folder's parent is a valid answer although it contains the data folder; the
        // last row falls back to it when no candidate is left.
        EXPECT_EQ(SaveDialogFolder(c.candidates, data), c.opens);
    }
}

}  // namespace
}  // namespace tess
