// test_usage.cpp - the command lines of the people's tools that are not the demo: every
// benchmark answers --help with its usage line (status 0) and a wrong command line with it
// (status 2) before measuring anything; a frame benchmark started outside the run folder says
// that its loads failed and ends with status 1 instead of timing a broken frame; count_frames
// says in one line when valgrind is missing; tests/fuzz/run gives a usage line for every
// command line it cannot take, before it configures or builds anything. One table per tool.
#include <gtest/gtest.h>
#include "test_util.h"   // makeTempDir, commandOutput
#include <unistd.h>      // symlink
#include <string>
#include <vector>

// A command's output and exit status, run from `folder`.
struct Outcome { std::string output; int status; };
static Outcome run(const std::string &folder, const std::string &command)
{
    std::string out = commandOutput("cd '" + folder + "' && " + command + " 2>&1; echo \"status $?\"");
    size_t at = out.rfind("status ");
    if (at == std::string::npos)
        return {out, -1};
    return {out.substr(0, at), std::atoi(out.c_str() + at + 7)};
}

// Each benchmark: --help is its one usage line, which says where it runs from; a wrong
// command line gets the same line and status 2.
TEST(Usage, EveryBenchmarkAnswersHelpWithItsUsageLine)
{
    struct Case { const char *bench, *wrong, *usage; };
    const Case cases[] = {
        {"bench_antscene", "--bogus", "usage: bench_antscene [--step S]   (from build/run)\n"},
        {"bench_atomscene", "--bogus", "usage: bench_atomscene [--step S]   (from build/run)\n"},
        {"bench_director", "3", "usage: bench_director   (no arguments; from build/run)\n"},
        {"bench_embryo", "--step", "usage: bench_embryo [--step S]   (from build/run)\n"},
        {"bench_fractal", "--frames 2", "usage: bench_fractal [--frames N (5 or more)] [--fps F (0.5 or more)]   (from build/run)\n"},
        {"bench_greetings", "--fps 0", "usage: bench_greetings [--fps N]   (from build/run)\n"},
        {"bench_molscene", "--bogus", "usage: bench_molscene [--step S] [--png DIR T...]   (from build/run)\n"},
        {"bench_timeline", "--bogus", "usage: bench_timeline [--step S] [--from A] [--to B] [--each]   (from build/run)\n"},
        {"bench_loaders", nullptr,
         "usage: bench_loaders [FILE.obj | FILE.png ...]   (default: Debian's test models and the build's own files; "
         "from anywhere)\n"},
        {"bench_music", "x", "usage: bench_music   (no arguments; from anywhere, under scripts/with-services for the "
                             "PulseAudio figures)\n"},
        {"bench_turns", "a.ogg b.ogg", "usage: bench_turns [TRACK.ogg]   (default: the build's soundtrack; from anywhere)\n"},
        {"bench_glut", "x", "usage: bench_glut   (no arguments; from anywhere, under scripts/with-services)\n"},
        {"bench_startup", "relative/path", "usage: bench_startup [PROGRAM ...] | --cuts [SECONDS [WxH]]   (from anywhere, "
                                           "under scripts/with-services)\n"},
        {"bench_sync", "640x360 - atom more", "usage: bench_sync [WxH [PROGRAM|- [atom]]]   (from anywhere, under "
                                              "scripts/with-services)\n"},
        {"bench_sync_glut", "--from", "usage: bench_sync_glut [--from S] [--seconds N] [--settle N] [--screen WxH] "
                                      "[--probe PATH]   (from anywhere; starts its own X server)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bench);
        std::string program = std::string("'" VANDREL_BUILD_DIR "/") + c.bench + "'";
        for (const char *help : {"--help", "-h"}) {
            Outcome r = run(VANDREL_RUN_DIR, program + " " + help);
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output, c.usage);
        }
        if (!c.wrong)
            continue;   // bench_loaders takes any file names
        Outcome r = run(VANDREL_RUN_DIR, program + " " + c.wrong);
        EXPECT_EQ(r.status, 2) << c.wrong << "\n" << r.output;
        EXPECT_EQ(r.output, c.usage) << c.wrong;
    }
}

// From the repository's root a frame benchmark finds the shaders before the build spliced
// them and no data/: it says so in one line and ends with status 1, printing no figures.
// The loader and soundtrack benchmarks say which file is missing and end with status 1.
TEST(Usage, ABenchmarkWhoseFilesFailToLoadSaysSoAndFails)
{
    struct Case { const char *command, *line; bool frames; };
    const Case cases[] = {
        {"bench_director", "bench_director: ", true},
        {"bench_atomscene --step 100", "bench_atomscene: ", true},
        {"bench_loaders /nonexistent.obj", "bench_loaders: 1 of the files or uploads asked for were missing (said above)\n",
         false},
        {"bench_turns /nonexistent.ogg", "bench_turns: [/nonexistent.ogg] cannot be opened as Ogg Vorbis\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(VANDREL_SOURCE_DIR, std::string("'" VANDREL_BUILD_DIR "/'") + c.command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        if (c.frames) {
            EXPECT_EQ(r.output.find(" ms"), std::string::npos) << "figures of a broken frame: " << r.output;
        }
    }
    Outcome frame = run(VANDREL_SOURCE_DIR, "'" VANDREL_BUILD_DIR "/bench_director'");
    EXPECT_NE(frame.output.find(" loads of shaders or data failed (said above): run it from the build's run folder, "
                                "build/run; no figures of a broken frame\n"), std::string::npos) << frame.output;
}

// count_frames: its usage line, and one line when valgrind is not installed.
TEST(Usage, CountFramesSaysWhatItNeeds)
{
    std::string bare = makeTempDir("no-valgrind");   // a PATH with what the script needs but valgrind
    for (const char *tool : {"bash", "dirname"})
        ASSERT_EQ(symlink(commandOutput(std::string("command -v ") + tool + " | tr -d '\\n'").c_str(),
                          (bare + "/" + tool).c_str()), 0) << tool;
    struct Case { std::string command; int status; const char *line; };
    const std::string script = "'" VANDREL_SOURCE_DIR "/bench/count_frames'";
    const char *usage = "usage: bench/count_frames [--size WxH] TIMES [RUN_FOLDER]   (from anywhere; needs valgrind)\n";
    const Case cases[] = {
        {script + " --help", 0, usage},
        {script, 2, usage},
        {script + " --size 640x360", 2, usage},
        {script + " --bogus", 2, usage},
        {script + " 3 run extra", 2, usage},
        {"PATH='" + bare + "' " + script + " 3", 1, "count_frames: valgrind not found (Debian package valgrind)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Outcome r = run(VANDREL_RUN_DIR, c.command);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(r.output, c.line);
    }
}

// tests/fuzz/run: a usage line for every command line it cannot take, and nothing built.
TEST(Usage, FuzzRunGivesAUsageLineBeforeBuildingAnything)
{
    const std::string usage = "usage: tests/fuzz/run [SECONDS | --runs N | --build] [obj png pdb ...]\n";
    struct Case { const char *args; int status; std::string said; };
    const Case cases[] = {
        {"--help", 0, ""},
        {"-h", 0, ""},
        {"--runs", 2, "tests/fuzz/run: --runs needs a number of executions\n"},
        {"--runs many obj", 2, "tests/fuzz/run: --runs needs a number of executions\n"},
        {"--runs 0", 2, "tests/fuzz/run: --runs needs a number of executions\n"},
        {"0", 2, "tests/fuzz/run: SECONDS must be a whole number above 0, not \"0\"\n"},
        {"10s", 2, "tests/fuzz/run: SECONDS must be a whole number above 0, not \"10s\"\n"},
        {"fuzz_obj", 2, "tests/fuzz/run: unknown target \"fuzz_obj\" (obj, png or pdb)\n"},
        {"10 obj jpeg", 2, "tests/fuzz/run: unknown target \"jpeg\" (obj, png or pdb)\n"},
        {"--build --bogus", 2, "tests/fuzz/run: unknown option --bogus\n"},
    };
    std::string scratch = makeTempDir("fuzz-usage");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        // Run from a copy's folder of its own: a build, had one started, would show there.
        Outcome r = run(scratch, std::string("'" VANDREL_SOURCE_DIR "/tests/fuzz/run' ") + c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(r.output, c.said + usage);
    }
}
