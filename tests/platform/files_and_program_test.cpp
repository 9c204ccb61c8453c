/*
 * Tests a file channel that reads and writes little-endian 16-bit integers and reals, the error
 * numbers it raises, and helpers for ending the program, the command line and text. The fixture
 * gives each test its own directory and channel; its stream helpers prepare and inspect files
 * without the channel, so that the channel is not checked against itself. Errors are compared as
 * numbers through platform_error_of, where 0 stands for none. Tests that exhaust a resource limit
 * fork, and the child's exit status carries the result back.
 */
#include "platform/files_and_program.h"

#include <gtest/gtest.h>

#include "support/platform_error.h"

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/errors.h"

namespace cellpaint {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using testing::platform_error_of;

class FileChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cellpaint-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // Closes what a test left open before its directory goes; the call is allowed when nothing
        // is open.
        channel_.file_close_all();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write_file(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    Bytes read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    FileChannel channel_;
};

TEST_F(FileChannelTest, ReadsLittleEndianAndZeroPastTheEnd) {
    // The second integer finds one byte left, AB, and takes 0 for its high byte, giving 0x00AB.
    // Reads after that give 0 without an error.
    write_file("three", {0x34, 0x12, 0xAB});
    channel_.file_open(path("three"), Access::read);
    EXPECT_EQ(channel_.file_read_int16(), 0x1234);
    EXPECT_EQ(channel_.file_read_int16(), 0xAB);
    EXPECT_EQ(channel_.file_read_int16(), 0);
    // Past the end the real must be plus zero; the comparison alone would accept -0.0 as well.
    const float past = channel_.file_read_real();
    EXPECT_EQ(past, 0.0f);
    EXPECT_FALSE(std::signbit(past));
    channel_.file_close();

    // Three bytes of four: the missing top byte counts as 0, so the bits are 0x00C00000.
    write_file("real", {0x00, 0x00, 0xC0});
    channel_.file_open(path("real"), Access::read);
    EXPECT_EQ(channel_.file_read_real(), std::bit_cast<float>(0x00C00000u));
}

TEST_F(FileChannelTest, WritesLittleEndianAndReadsItBack) {
    channel_.file_open(path("out"), Access::write);
    channel_.file_write_int16(-2);
    channel_.file_write_real(1.5f);
    channel_.file_write_int16(-32768);
    channel_.file_write_real(-0.0f);
    channel_.file_close();
    // FE FF is -2, 00 00 C0 3F is 1.5 (0x3FC00000), 00 80 is -32768 and 00 00 00 80 is -0.0: low
    // byte first, with nothing between the values.
    EXPECT_EQ(read_file("out"),
              (Bytes{0xFE, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x80, 0, 0, 0, 0x80}));
    channel_.file_open(path("out"), Access::read_write);
    EXPECT_EQ(channel_.file_read_int16(), -2);
    EXPECT_EQ(channel_.file_read_real(), 1.5f);
    EXPECT_EQ(channel_.file_read_int16(), -32768);
    // -0.0 compares equal to 0.0, so the sign bit is what shows that the value survived.
    EXPECT_TRUE(std::signbit(channel_.file_read_real()));
}

TEST_F(FileChannelTest, OpeningNeverShortensAndCreatesMissingFilesEmpty) {
    struct Row {
        std::string name;
        Access access;
    };
    for (const Row& row :
         std::vector<Row>{{"write", Access::write}, {"read and write", Access::read_write}}) {
        SCOPED_TRACE(row.name);
        write_file("hundred", Bytes(100, 0xEE));
        channel_.file_open(path("hundred"), row.access);
        // Five integers cover bytes 0 to 9; the other 90 must remain 0xEE.
        for (int k = 0; k < 5; ++k)
            channel_.file_write_int16(static_cast<std::int16_t>(k));
        channel_.file_close();
        Bytes expected(100, 0xEE);
        for (int k = 0; k < 5; ++k) {
            expected[2 * k] = static_cast<unsigned char>(k);
            expected[2 * k + 1] = 0;
        }
        EXPECT_EQ(read_file("hundred"), expected);
    }
    // Even opening for reading creates a missing file, and a read from it gives 0, as past the end
    // of any file.
    for (const Row& row : std::vector<Row>{{"read", Access::read},
                                           {"write", Access::write},
                                           {"read and write", Access::read_write}}) {
        SCOPED_TRACE(row.name);
        const std::string name = "missing " + row.name;
        channel_.file_open(path(name), row.access);
        EXPECT_TRUE(channel_.is_open());
        // A channel opened for writing alone refuses reads, so it is left out here.
        if (row.access != Access::write) {
            EXPECT_EQ(channel_.file_read_int16(), 0);
        }
        channel_.file_close();
        ASSERT_TRUE(fs::exists(path(name)));
        EXPECT_EQ(fs::file_size(path(name)), 0u);
    }
}

TEST_F(FileChannelTest, PlatformFailuresRaiseTheirErrors) {
    write_file("plain", {1, 2});
    struct Row {
        std::string name;
        std::string file;
        Access access;
        int error;
    };
    // The name with a zero byte needs the explicit length 3; built from a plain C string it would
    // end after the `a`.
    const std::vector<Row> rows = {
        {"missing directory", path("nowhere/pic.qpx"), Access::write, path_not_found},
        {"missing directory for reading", path("nowhere/pic.qpx"), Access::read, path_not_found},
        {"file used as directory", path("plain/pic.qpx"), Access::read_write, path_not_found},
        {"directory for reading", dir_.string(), Access::read, path_file_access_error},
        {"directory for writing", dir_.string(), Access::write, path_file_access_error},
        {"directory read and write", dir_.string(), Access::read_write, path_file_access_error},
        {"empty name", "", Access::read, bad_file_name},
        {"name too long", path(std::string(300, 'x')), Access::write, bad_file_name},
        {"name with a zero byte", path(std::string("a\0b", 3)), Access::write, bad_file_name},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform_error_of([&] { channel_.file_open(row.file, row.access); }), row.error);
        // A failed open must leave the channel closed, or the next row would fail as already open
        // instead.
        EXPECT_FALSE(channel_.is_open());
    }
    // Had the name been cut at its zero byte, a file `a` would exist now.
    EXPECT_FALSE(fs::exists(path("a")));
}

TEST_F(FileChannelTest, ChannelMisuseIsRefused) {
    write_file("plain", {1, 2});
    struct Row {
        std::string name;
        std::function<void(FileChannel&)> action;
        // 0 if the action must raise nothing.
        int error;
    };
    const std::vector<Row> rows = {
        {"open twice",
         [this](FileChannel& c) {
             c.file_open(path("plain"), Access::read);
             c.file_open(path("other"), Access::write);
         },
         file_already_open},
        {"read while closed", [](FileChannel& c) { c.file_read_int16(); }, bad_file_name_or_number},
        {"write while closed", [](FileChannel& c) { c.file_write_real(1); },
         bad_file_name_or_number},
        {"write on a reading channel",
         [this](FileChannel& c) {
             c.file_open(path("plain"), Access::read);
             c.file_write_int16(1);
         },
         path_file_access_error},
        {"read on a writing channel",
         [this](FileChannel& c) {
             c.file_open(path("plain"), Access::write);
             c.file_read_int16();
         },
         path_file_access_error},
        {"bad channel number", [](FileChannel& c) { c.file_close(0); }, bad_file_name_or_number},
        {"closing twice is fine",
         [](FileChannel& c) {
             c.file_close();
             c.file_close();
             c.file_close_all();
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new channel for each row, since some rows leave theirs open.
        FileChannel channel;
        EXPECT_EQ(platform_error_of([&] { row.action(channel); }), row.error);
    }
    // Neither the refused write nor opening for writing changed the file, and the refused second
    // open did not create its own.
    EXPECT_EQ(read_file("plain"), (Bytes{1, 2}));
    EXPECT_FALSE(fs::exists(path("other")));
}

TEST_F(FileChannelTest, ReadWriteFallsBackToReadOnlyWhenWritingIsRefused) {
    // Root may write anything in the temporary directory; a kernel file without a write
    // operation refuses even root.
    std::string name = path("locked");
    if (::geteuid() == 0) {
        name = "/sys/devices/system/cpu/online";
        if (!fs::exists(name)) GTEST_SKIP() << "no read-only file that refuses root";
    } else {
        write_file("locked", {'0', '-', '9'});
        fs::permissions(name, fs::perms::owner_read);
    }
    // Read through an ordinary stream first, as the content of the system file differs between
    // machines. In the local file '0' and '-' are 0x30 and 0x2D, so the integer is 0x2D30.
    char first[2] = {};
    std::ifstream(name, std::ios::binary).read(first, 2);
    channel_.file_open(name, Access::read_write);
    EXPECT_EQ(channel_.file_read_int16(), first[0] | (first[1] << 8));
    // The open succeeded by falling back, so the refusal shows up at the first write. Opening for
    // writing alone has no fallback and fails at once.
    EXPECT_EQ(platform_error_of([&] { channel_.file_write_int16(0); }), path_file_access_error);
    channel_.file_close();
    EXPECT_EQ(platform_error_of([&] { channel_.file_open(name, Access::write); }),
              path_file_access_error);
}

// Runs in a forked child under a file size limit, so a write really comes up short; the exit
// status tells the parent what happened.
int write_under_limit(const std::string& file, rlim_t limit, bool reals) {
    // By default this signal ends the process when a write goes beyond the limit; ignored, it lets
    // the write fail with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 10;
    FileChannel channel;
    try {
        channel.file_open(file, Access::write);
        // Eight values take 16 or 32 bytes, more than the limits of 0, 3 and 6 used below, so one
        // write has to fail; getting through them all returns 14.
        for (int k = 0; k < 8; ++k) {
            if (reals)
                channel.file_write_real(1.0f);
            else
                channel.file_write_int16(0x0102);
        }
    } catch (const PlatformError& e) {
        // Each check has its own status: 11 for another error number, 12 for another text, 13 for
        // a channel still open after the failure. 0 means that everything held.
        if (e.number() != disk_full) return 11;
        if (e.what() != std::string("Disk full")) return 12;
        return channel.is_open() ? 13 : 0;
    }
    return 14;
}

TEST_F(FileChannelTest, ShortWriteClosesTheChannelAndReportsDiskFull) {
    struct Row {
        std::string name;
        rlim_t limit;
        bool reals;
        // The bytes that fit below the limit. 1.0f is stored as 00 00 80 3F, so 6 bytes hold one
        // real and half of the next.
        Bytes kept;
    };
    const std::vector<Row> rows = {
        {"integer cut in half", 3, false, {0x02, 0x01, 0x02}},
        {"real cut", 6, true, {0, 0, 0x80, 0x3F, 0, 0}},
        {"nothing fits", 0, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = path("full " + row.name);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // _exit ends the child without returning into the test framework or flushing output
        // buffers copied from the parent. The size limit stays with the child, so the parent can
        // go on writing.
        if (child == 0) ::_exit(write_under_limit(file, row.limit, row.reals));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to compare.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(read_file("full " + row.name), row.kept);
    }
}

TEST_F(FileChannelTest, NoHandleLeftIsTooManyFiles) {
    const std::string file = path("one too many");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Raised once first, so a run under sanitizers has checked the type before it can open
        // nothing more.
        platform_error_of([] { throw PlatformError(too_many_files); });
        // Every descriptor a child may have is taken already.
        const rlimit none{0, 0};
        // A limit of 0 leaves open descriptors usable but allows no new one. Status 10 reports
        // that the limit could not be set.
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(10);
        FileChannel channel;
        ::_exit(platform_error_of([&] { channel.file_open(file, Access::read); }));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), too_many_files);
}

TEST(ProgramControl, EndProgramClosesTheChannelAndEndsWithStatusZero) {
    // The process id keeps simultaneous runs from sharing the file.
    const std::string name =
        (fs::temp_directory_path() / ("cellpaint-end-" + std::to_string(::getpid()))).string();
    FileChannel channel;
    channel.file_open(name, Access::write);
    // end_program leaves by throwing ProgramEnd, so a normal return is the failure, and the
    // channel can still be looked at afterwards.
    try {
        end_program(channel);
        FAIL() << "end_program returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_FALSE(channel.is_open());
    fs::remove(name);
}

TEST(ProgramControl, CommandTailJoinsTrimsLeadingBlanksAndUpperCases) {
    struct Row {
        std::vector<std::string> arguments;
        std::string tail;
    };
    // Arguments are joined by one blank each, so two empty ones before pic.qpx make two leading
    // blanks, which are trimmed. Trailing blanks stay, as after x and an empty argument. The byte
    // E9 is no ASCII letter and is not changed.
    const std::vector<Row> rows = {
        {{}, ""},
        {{"", "", "pic.qpx"}, "PIC.QPX"},
        {{"  cat.qpx"}, "CAT.QPX"},
        {{"a b", "c "}, "A B C "},
        {{"x", ""}, "X "},
        {{"Dir/\xe9t\xe9-1.qpx"}, "DIR/\xe9T\xe9-1.QPX"},
        {{"   "}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(make_command_tail(row.arguments), row.tail) << "tail " << row.tail;
    }
}

TEST(ProgramControl, TextHelpers) {
    struct Trim {
        std::string text, left, right;
    };
    // Only blanks are trimmed; a tab stops the trimming from either side.
    for (const Trim& row : std::vector<Trim>{{"  \ta b \t  ", "\ta b \t  ", "  \ta b \t"},
                                             {"   ", "", ""},
                                             {"", "", ""},
                                             {"x", "x", "x"}}) {
        EXPECT_EQ(trim_left(row.text), row.left) << "[" << row.text << "]";
        EXPECT_EQ(trim_right(row.text), row.right) << "[" << row.text << "]";
    }
    // The characters @ [ ` { sit right beside the letter ranges in ASCII and must not change; nor
    // may bytes above 7F.
    EXPECT_EQ(lower_case("PIC.QPX 09 Az[@`{ \xc4\xff"), "pic.qpx 09 az[@`{ \xc4\xff");

    struct Find {
        std::string text, searched;
        int position;
    };
    // Positions count from 1, and 0 means not found. An empty search text is found at 1, except in
    // an empty text. Capitals and small letters differ.
    for (const Find& row : std::vector<Find>{{"picture", ".", 0},
                                             {"a.qpx", ".", 2},
                                             {"a.b.c", ".", 2},
                                             {"abc", "", 1},
                                             {"", "", 0},
                                             {"", "a", 0},
                                             {"ab", "abc", 0},
                                             {"xxQPX", "QPX", 3},
                                             {"qpx", "QPX", 0}}) {
        EXPECT_EQ(find_text(row.text, row.searched), row.position)
            << "[" << row.text << "] [" << row.searched << "]";
    }

    struct Left {
        std::string text;
        int n;
        std::string result;
    };
    // A count past the end gives the whole text, while a negative one is an error, as checked
    // after the loop.
    for (const Left& row : std::vector<Left>{
             {"abcd", 0, ""}, {"abcd", 2, "ab"}, {"abcd", 4, "abcd"}, {"abcd", 99, "abcd"}}) {
        EXPECT_EQ(left_text(row.text, row.n), row.result) << row.text << " " << row.n;
    }
    EXPECT_EQ(platform_error_of([] { left_text("abc", -1); }), illegal_function_call);
}

} // namespace
} // namespace cellpaint
