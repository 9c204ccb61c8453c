// The unsaved picture in the running program: the title that tells of it, the recovery file
// an abrupt end leaves, and the start that takes it back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/stat.h>

#include "editor/startup.h"
#include "files/file_messages.h"
#include "files/files_fixture.h"
#include "files/recovery.h"
#include "platform/file_system.h"
#include "platform/keys.h"
#include "support/menu_script.h"

namespace cellpaint::testing {
namespace {

namespace fs = std::filesystem;

// Colour 4 into cell (1, 1) of the 20 x 20 grid.
ScriptedHost& paint(ScriptedHost& h) {
    // The click that picks colour 4 has to come first, since the second paints with the colour
    // picked. painted_picture() must show the same cell and colour, or the byte comparisons below
    // fail.
    return click(click(h, 465, 5), 30, 30);
}
ScriptedHost& undo(ScriptedHost& h) {
    return click(h, 100, 450);
}

// The empty start picture with cell (1, 1) painted in colour 4.
Picture painted_picture() {
    Picture picture;
    picture.set_cell(1, 1, 4);
    return picture;
}

// A run whose file names resolve in `folder` and whose recovery files go below `state`, in a
// directory the run makes itself.
struct Session {
    // state has to stand before directory, whose initialiser uses it: members are initialised in
    // the order they are declared.
    Folder folder;
    Folder state;
    std::string directory = state / "cellpaint";
    ScriptedHost host;
    int status = -1;
    std::string said; // on stderr

    // Runs the program to its end, so whatever the script should do has to be queued on the host
    // before this call. What the run writes on stderr is captured for that run alone; said and
    // status hold the last run's result.
    void start(const std::vector<std::string>& arguments = {}, bool recover = false) {
        ::testing::internal::CaptureStderr();
        status = run_program(host, arguments, folder.root(), StartChoices{recover, {directory}});
        said = ::testing::internal::GetCapturedStderr();
    }
    // The names in the recovery directory.
    std::vector<std::string> kept() const {
        std::vector<std::string> names;
        // Iterating over a missing directory throws, and a run that kept nothing may not have made
        // it. An empty result therefore covers both a missing and an empty directory. The names
        // come in no particular order.
        if (fs::exists(directory))
            for (const auto& entry : fs::directory_iterator(directory))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

bool recovery_file_name(const std::string& name) {
    // The whole name has to match: eight digits of date, six of time, and if there is a further
    // dash, at least one digit behind it.
    return std::regex_match(name, std::regex(R"(recovered-\d{8}-\d{6}(-\d+)?\.qpx)"));
}

TEST(WindowTitle, FollowsTheNameAndTheUnsavedChanges) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::function<void(ScriptedHost&)> script;
        std::vector<std::string> titles;
    };
    // Each list is the whole sequence of titles, so an extra one fails the case just as a missing
    // one does. The star comes with the first change and goes when the picture is undone, saved or
    // replaced; art/Cat.qpx is shown without its folder and with its capital.
    const std::vector<Case> cases = {
        {"painted, then undone",
         {},
         [](ScriptedHost& h) { undo(paint(h)); },
         {"untitled - cellpaint", "untitled* - cellpaint", "untitled - cellpaint"}},
        {"a picture from the command line, painted and saved back",
         {"cat.qpx"},
         [](ScriptedHost& h) { item(open_menu(paint(h)), save_file_y, "y\r"); },
         {"cat.qpx - cellpaint", "cat.qpx* - cellpaint", "cat.qpx - cellpaint"}},
        {"named by Save File As",
         {},
         [](ScriptedHost& h) { item(open_menu(paint(h)), save_file_as_y, "y\rdog\r"); },
         {"untitled - cellpaint", "untitled* - cellpaint", "dog.qpx - cellpaint"}},
        {"a name in a folder, as typed",
         {"art/Cat.qpx"},
         [](ScriptedHost& h) { paint(h); },
         {"Cat.qpx - cellpaint", "Cat.qpx* - cellpaint"}},
        {"a new grid size",
         {},
         [](ScriptedHost& h) { item(open_menu(h), dimmension_y, "10\r"); },
         {"untitled - cellpaint", "untitled* - cellpaint"}},
        {"a palette entry",
         {},
         [](ScriptedHost& h) { h.reading(3, 470, 5).type("1\r2\r3\r").reading(0, 0, 0); },
         {"untitled - cellpaint", "untitled* - cellpaint"}},
        {"a picture opened over a painted one",
         {},
         [](ScriptedHost& h) { item(open_menu(paint(h)), open_y, "qpx\rcat\rn\r"); },
         {"untitled - cellpaint", "untitled* - cellpaint", "cat.qpx - cellpaint"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        fs::create_directory(run.folder / "art");
        run.folder.put("cat.qpx", encode_picture(sample_picture(10)));
        run.folder.put("art/Cat.qpx", encode_picture(sample_picture(10)));
        run.host.reading(0, 0, 0);
        c.script(run.host);
        run.host.key(keys::esc).reading(0, 0, 0);
        ctrl_end(run.host);
        run.start(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.host.script_exhausted());
        EXPECT_EQ(run.host.titles(), c.titles);
    }
}

TEST(AbruptEnd, KeepsTheUnsavedPicture) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> end;
        int status;
    };
    // Each end follows a painted cell. Where a question is waiting, the second close, the Ctrl+C
    // character \x03 or the signal comes in place of an answer, so nothing has said that the
    // picture may be dropped. The exit status is 0 all the same.
    const std::vector<Case> cases = {
        {"Ctrl+End", [](ScriptedHost& h) { ctrl_end(h); }, 0},
        {"a second window close while the save question waits",
         [](ScriptedHost& h) { h.close().reading(0, 0, 0).close(); }, 0},
        {"Ctrl+C while a question waits",
         [](ScriptedHost& h) { item(open_menu(h), dimmension_y, "1\x03"); }, 0},
        {"a termination signal while the save question waits",
         [](ScriptedHost& h) { item(open_menu(h), exit_y, "").terminate(); }, 0},
        {"a termination signal while a name is typed",
         [](ScriptedHost& h) { item(open_menu(h), save_file_as_y, "y\rdo").terminate(); }, 0},
    };
    const std::vector<std::uint8_t> painted = encode_picture(painted_picture());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        paint(run.host);
        c.end(run.host);
        run.start();
        EXPECT_EQ(run.status, c.status);
        const std::vector<std::string> kept = run.kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(recovery_file_name(kept[0])) << kept[0];
        const std::string path = run.directory + "/" + kept[0];
        EXPECT_EQ(run.state.get("cellpaint/" + kept[0]), painted);
        EXPECT_EQ(run.said, "cellpaint: the unsaved picture is kept in " + path +
                                "; \"cellpaint --recover\" opens it\n");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: the owner alone may read
        // and write the file, and the owner alone may enter the directory, which the run made
        // itself. A start with --recover passes over a directory that others may write.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(run.directory.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(run.folder.entries(), std::set<std::string>{}) << "nothing else written";
    }
}

// A host whose reading after the first `good` ones fails, as a broken device would.
class FailingHost : public ScriptedHost {
  public:
    explicit FailingHost(int good) : good_(good) {}
    PointerReading read_pointer() override {
        // With good = 4 the readings see 4, 3, 2, 1 and pass, and the fifth sees 0 and throws. The
        // counter then stands at -1 and goes on down, so later readings pass again and the program
        // can still read while its report waits.
        if (good_-- == 0) throw PlatformError(device_io_error);
        return ScriptedHost::read_pointer();
    }

  private:
    int good_;
};

TEST(AbruptEnd, AnErrorReportKeepsThePictureBeforeItWaits) {
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "ended by a signal while the report waits" : "ended by a key");
        Folder state;
        FailingHost host(4);
        paint(host);
        host.reading(0, 0, 0).idle(1);
        if (terminated)
            host.terminate();
        else
            host.type("x");
        ::testing::internal::CaptureStderr();
        const int status = run_program(host, {}, FileRoot::working_directory(),
                                       StartChoices{false, {state.path()}});
        const std::string said = ::testing::internal::GetCapturedStderr();
        // A signal ends the run with 0; a key that answers the report lets the device error
        // through as 255.
        EXPECT_EQ(status, terminated ? 0 : 255);
        EXPECT_EQ(text_at(host.last_frame().pixels.data(), 4, 1, 31),
                  "Hit any key to return to system");
        const std::string kept = newest_recovery_file({state.path()}, 100000).path;
        ASSERT_NE(kept, "");
        // The path found is a full one, while get() takes a name below the folder, so the folder's
        // path and one slash are cut off.
        EXPECT_EQ(state.get(kept.substr(state.path().size() + 1)),
                  encode_picture(painted_picture()));
        EXPECT_NE(said.find(kept), std::string::npos) << said;
    }
}

TEST(AbruptEnd, KeepsNothingThatIsNotLost) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> script;
    };
    // Either the picture has no unsaved change, because nothing was done or it was undone or
    // saved, or the user gave it up by answering n to the save question. In the New case the
    // picture there at Ctrl+End is the new, untouched one.
    const std::vector<Case> cases = {
        {"Ctrl+End on the untouched picture", [](ScriptedHost& h) { ctrl_end(h); }},
        {"Ctrl+End after an undo of every change",
         [](ScriptedHost& h) { ctrl_end(undo(paint(h))); }},
        {"Ctrl+End after a save",
         [](ScriptedHost& h) {
             item(open_menu(paint(h)), save_file_as_y, "y\rcat\r").key(keys::esc);
             ctrl_end(h);
         }},
        {"Exit answered no", [](ScriptedHost& h) { item(open_menu(paint(h)), exit_y, "n\r"); }},
        {"a window close answered no",
         [](ScriptedHost& h) { paint(h).close().reading(0, 0, 0).type("n\r").reading(0, 0, 0); }},
        {"New answered no, then Ctrl+End",
         [](ScriptedHost& h) { ctrl_end(item(open_menu(paint(h)), new_y, "n\r")); }},
        {"a termination signal on the untouched picture",
         [](ScriptedHost& h) { h.reading(0, 0, 0).terminate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session run;
        c.script(run.host);
        run.start();
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.host.script_exhausted());
        EXPECT_EQ(run.kept(), std::vector<std::string>{});
        EXPECT_EQ(run.said, "");
    }
}

TEST(AbruptEnd, APictureThatCannotBeKeptIsReportedAndChangesNothingElse) {
    Session run;
    // A plain file stands where a directory is needed, so file/cellpaint cannot be made. directory
    // is changed before start(), which passes it on.
    run.state.put("file", {1, 2, 3});
    run.directory = run.state / "file/cellpaint";
    ctrl_end(paint(run.host));
    run.start();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, "cellpaint: cannot keep the unsaved picture in " + run.directory + ": " +
                            run.state.path() +
                            "/file is not a directory\n"
                            "cellpaint: the unsaved picture is lost\n");
    EXPECT_EQ(run.state.entries(), std::set<std::string>{"file"});
    EXPECT_EQ(run.state.get("file"), (Bytes{1, 2, 3}));
}

TEST(AbruptEnd, EachEndKeepsAFileOfItsOwn) {
    Session run;
    std::vector<std::string> said;
    // The three runs share a host and a recovery directory and can fall within one second, when
    // the time stamp alone would give one name; the number behind it has to keep them apart. Each
    // run starts empty, as recover is false, and paints anew.
    for (int n = 0; n < 3; ++n) {
        ctrl_end(paint(run.host));
        run.start();
        said.push_back(run.said);
    }
    const auto kept = run.kept();
    ASSERT_EQ(kept.size(), 3u);
    for (const std::string& name : kept)
        EXPECT_TRUE(recovery_file_name(name)) << name;
    EXPECT_NE(said[0], said[1]);
    EXPECT_NE(said[1], said[2]);
}

void set_modified(const std::string& path, std::int64_t seconds) {
    // Sets access and modification time alike, in whole seconds with no nanoseconds, so that files
    // given the same number tie exactly and the names decide. ASSERT_EQ returns from this function
    // only, not from the calling test.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(Recovery, TheNewestFileIsTheOneWrittenLast) {
    struct File {
        std::string name;
        std::int64_t modified;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string newest; // "" for none
    };
    // The modification time decides first, then the stamp in the name, then the number as a
    // number: -10 beats -9, which a comparison of text would turn round. The names that do not
    // count are newer, 2000 against 1000, so accepting one would change the result;
    // 2025010-1120000 has seven and seven digits instead of eight and six.
    const std::vector<Case> cases = {
        {"by the time of writing",
         {{"recovered-20250101-120000.qpx", 2000}, {"recovered-20240101-120000.qpx", 3000}},
         "recovered-20240101-120000.qpx"},
        {"in the same moment, by the time stamp",
         {{"recovered-20250101-120001.qpx", 2000}, {"recovered-20250101-120000.qpx", 2000}},
         "recovered-20250101-120001.qpx"},
        {"in the same second, by the number behind it",
         {{"recovered-20250101-120000.qpx", 2000},
          {"recovered-20250101-120000-9.qpx", 2000},
          {"recovered-20250101-120000-10.qpx", 2000},
          {"recovered-20250101-120000-2.qpx", 2000}},
         "recovered-20250101-120000-10.qpx"},
        {"other names do not count",
         {{"recovered-20250101-120000.qpx", 1000},
          {"recovered-2025010-1120000.qpx", 2000},
          {"recovered-20250101-120000-.qpx", 2000},
          {"recovered-20250101-120000.png", 2000},
          {"recovered-latest.qpx", 2000},
          {"picture.qpx", 2000}},
         "recovered-20250101-120000.qpx"},
        {"none", {{"picture.qpx", 2000}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        for (const File& file : c.files) {
            folder.put(file.name, {1});
            set_modified(folder / file.name, file.modified);
        }
        // A directory whose name matches, with the latest stamp and a modification time of now,
        // would win every case if directories counted.
        fs::create_directory(folder / "recovered-20300101-120000.qpx");
        const RecoveredFile newest = newest_recovery_file({folder.path()}, 100);
        EXPECT_EQ(newest.path, c.newest.empty() ? "" : folder / c.newest);
        EXPECT_EQ(newest.said, "");
    }
}

TEST(Recovery, StartsWithTheNewestFileWithoutAName) {
    Session run;
    fs::create_directory(run.directory);
    const Picture older = sample_picture(10), newer = sample_picture(25);
    run.state.put("cellpaint/recovered-20250101-120000.qpx", encode_picture(newer));
    run.state.put("cellpaint/recovered-20250101-115959.qpx", encode_picture(older));
    // The other file keeps its fresh modification time, so it is the newer by time and by stamp.
    // The grids of 10 and 25 tell the two pictures apart.
    set_modified(run.directory + "/recovered-20250101-115959.qpx", 1000);
    run.host.reading(0, 0, 0).snapshot();
    // Saving asks for a name; New then starts empty, not with the recovered picture again.
    item(open_menu(run.host), save_file_y, "y\rback\r");
    item(run.host, new_y, "n\r").reading(0, 0, 0).snapshot();
    ctrl_end(run.host);
    run.start({}, true);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.host.script_exhausted());
    EXPECT_EQ(run.folder.get("back.qpx"), encode_picture(newer));
    ASSERT_EQ(run.host.snapshots().size(), 2u);
    const Frame& recovered = run.host.snapshots()[0];
    EXPECT_EQ(recovered.pixel(8, 8), newer.cell(0, 0));
    EXPECT_EQ(recovered.pixel(90, 50), newer.cell(5, 3));
    EXPECT_EQ(recovered.palette[1], (Rgb6{3, 2, 62}));
    EXPECT_EQ(run.host.snapshots()[1].pixel(90, 50), 0) << "after New";
    // A recovered picture counts as unsaved and has no name, hence the star from the start and the
    // question for a name on saving. New then drops the name again.
    EXPECT_EQ(run.host.titles(),
              (std::vector<std::string>{"untitled* - cellpaint", "back.qpx - cellpaint",
                                        "untitled - cellpaint"}));
    EXPECT_EQ(run.kept().size(), 2u) << "the recovery files stay";
}

TEST(Recovery, WithoutATrustedFileStartsEmptyAndSaysSo) {
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "a picture planted in a state directory open to all" : "none");
        Session run;
        if (planted) {
            // The permissions are set in a second step because the umask would take bits away from
            // those given at creation. The stamp of 2099 would make the planted picture the newest
            // if the directory were searched.
            fs::create_directory(run.directory);
            ::chmod(run.directory.c_str(), 0777);
            run.state.put("cellpaint/recovered-20991231-235959.qpx",
                          encode_picture(sample_picture(10)));
        }
        run.host.reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        run.start({}, true);
        EXPECT_EQ(run.status, 0);
        // A directory that does not exist is no cause for a message on stderr, one that others may
        // write is; the prompt on the screen says the same in both cases.
        EXPECT_EQ(run.said, planted ? "cellpaint: not looking for recovered pictures in " +
                                          run.directory + ": group or others may write it\n"
                                    : "");
        ASSERT_EQ(run.host.snapshots().size(), 1u);
        const Frame& start = run.host.snapshots()[0];
        EXPECT_EQ(text_at(start.pixels.data(), 28, 1, prompt_columns),
                  shown(fitted_message("No recovered picture in ", run.directory, "")));
        EXPECT_EQ(start.pixel(90, 50), 0) << "the empty picture";
        EXPECT_EQ(run.host.titles(), std::vector<std::string>{"untitled - cellpaint"});
    }
}

} // namespace
} // namespace cellpaint::testing
