// The command line both programs share (front/uJJOptions): what each accepts,
// and every refusal in our own words, about the first bad argument typed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "front/uJJOptions.h"

namespace {

constexpr auto CConsole = TJJProgram::jpConsole;
constexpr auto CWindow = TJJProgram::jpWindow;

// Tells in a failure message which program a case was for, since many argument lists appear once
// for each.
const char* Name(TJJProgram AProgram)
{
    return AProgram == CConsole ? "console" : "window";
}

TEST(Options, GoodArgumentsGiveTheirValues)
{
    struct TCase {
        TJJProgram Program;
        std::vector<std::string> Args;
        // Expected values in the order workers, units, fail-every, pause and work time. A case
        // that gives {} expects the defaults of the type itself, so those and the parser's have to
        // agree.
        TJJMgtParams Params;
        // The members from here on have defaults, so a case spells them out only as far as the
        // last one it changes.
        std::int32_t Runs = 1;
        std::int32_t UiMs = 0;
        TJJHandOverMode HandOver = TJJHandOverMode::hmBlocking;
    };
    // An empty command line must succeed and give the defaults, 5 workers, 100 units, fail-every
    // 18 and a pause of 100 ms. "010" has to come out as 10, where reading it as octal would give
    // 8. Each value may follow as its own argument or after '=', and both forms are used at the
    // limits of the allowed ranges.
    const TCase Cases[] = {
        {CConsole, {}, {5, 100, 18, 100}},
        {CWindow, {}, {5, 100, 18, 100}},
        // Decimal, whatever the leading zeros: never octal or hexadecimal.
        {CConsole, {"--units", "010", "--runs", "010"}, {5, 10, 18, 100}, 10},
        {CWindow, {"--units=010", "--pause-ms", "00"}, {5, 10, 18, 0}},
        {CConsole, {"--workers", "256", "--units", "1000000", "--fail-every", "2", "--pause-ms", "60000"},
         {256, 1'000'000, 2, 60'000}},
        {CWindow, {"--workers", "1", "--units", "1", "--fail-every", "0", "--pause-ms", "0"}, {1, 1, 0, 0}},
        {CConsole, {"--runs", "2147483647"}, {}, 2147483647},
        // The what-ifs, at their bounds.
        {CConsole, {"--work-ms", "60000", "--ui-ms", "1000"}, {5, 100, 18, 100, 60'000}, 1, 1000},
        {CWindow, {"--work-ms=0", "--ui-ms=05"}, {5, 100, 18, 100, 0}, 1, 5},
        {CWindow, {"--ui-ms", "5", "--workers", "2"}, {2, 100, 18, 100}, 1, 5},
        {CConsole, {"--handover", "posted"}, {5, 100, 18, 100}, 1, 0, TJJHandOverMode::hmPosted},
        {CWindow, {"--handover=posted", "--ui-ms", "3"}, {5, 100, 18, 100}, 1, 3, TJJHandOverMode::hmPosted},
        {CConsole, {"--handover", "blocking"}, {5, 100, 18, 100}, 1, 0, TJJHandOverMode::hmBlocking},
    };
    for (const auto& C : Cases) {
        std::string Error;
        const auto O = ParseOptions(C.Program, C.Args, Error);
        // Ends the test on a refusal, because the lines below read through the result; the message
        // shows the reason the parser gave.
        ASSERT_TRUE(O) << Name(C.Program) << ": " << Error;
        EXPECT_EQ(O->Params.Workers, C.Params.Workers);
        EXPECT_EQ(O->Params.Units, C.Params.Units);
        EXPECT_EQ(O->Params.FailEvery, C.Params.FailEvery);
        EXPECT_EQ(O->Params.PauseMs, C.Params.PauseMs);
        EXPECT_EQ(O->Params.WorkMs, C.Params.WorkMs);
        EXPECT_EQ(O->UiMs, C.UiMs);
        EXPECT_EQ(O->HandOver, C.HandOver);
        EXPECT_EQ(O->Runs, C.Runs);
        // None of these cases types --range, so the result must hold no range at all, not one from
        // 0 to 0.
        EXPECT_FALSE(O->Range);
    }
}

TEST(Options, TheWindowSavesARangeOfTheRun)
{
    struct TCase {
        std::vector<std::string> Args;
        double From, To;
    };
    // The second case is 1000.26 - 1000.25 = 0.01 ms wide, the narrowest range allowed, and the
    // last one ends at the upper limit of 3600000 ms. The second also types --range before
    // --save-timeline, so the check that they come together cannot depend on their order.
    const TCase Cases[] = {
        {{"--save-timeline", "t.png", "--range", "0:2.5"}, 0, 2.5},
        {{"--range=1000.25:1000.26", "--save-timeline=t.svg"}, 1000.25, 1000.26},
        {{"--save-timeline", "t.png", "--range", "007:8"}, 7, 8},
        {{"--save-timeline", "t.png", "--range", "0:3600000"}, 0, 3'600'000},
    };
    for (const auto& C : Cases) {
        std::string Error;
        const auto O = ParseOptions(CWindow, C.Args, Error);
        ASSERT_TRUE(O) << Error;
        // Checked apart from the parse itself, as a range that was accepted but not stored would
        // otherwise be read while empty.
        ASSERT_TRUE(O->Range);
        // Allows for the last bits of rounding, since values such as 1000.26 have no exact binary
        // form.
        EXPECT_DOUBLE_EQ(O->Range->FromMs, C.From);
        EXPECT_DOUBLE_EQ(O->Range->ToMs, C.To);
    }
}

TEST(Options, EachProgramsOwnOptions)
{
    std::string Error;
    const auto Console =
        ParseOptions(CConsole, {"--stats", "--summary", "--trace", "run.json", "-h", "--version"}, Error);
    ASSERT_TRUE(Console) << Error;
    // Asking for help or the version does not end the parsing: the other flags and the trace path
    // of the same command line are filled in too.
    EXPECT_TRUE(Console->Stats && Console->Summary && Console->Help && Console->Version);
    const auto StatsOnly = ParseOptions(CConsole, {"--stats"}, Error);
    ASSERT_TRUE(StatsOnly) << Error;
    // The flags are independent, so one that also sets its neighbour is caught by typing it alone.
    EXPECT_FALSE(StatsOnly->Summary) << "--stats alone must not summarize";
    EXPECT_FALSE(StatsOnly->Compare) << "--stats alone must not compare";
    const auto Compare = ParseOptions(CConsole, {"--compare", "--runs", "3", "--pause-ms", "0"}, Error);
    ASSERT_TRUE(Compare) << Error;
    EXPECT_TRUE(Compare->Compare);
    EXPECT_FALSE(Compare->Summary || Compare->Stats) << "--compare sets no other flag";
    EXPECT_EQ(Compare->Runs, 3) << "--runs counts the runs of each hand-over";
    EXPECT_EQ(Console->TracePath, "run.json");
    // Qt's options go to Qt, in the order typed, values and all.
    const auto Window = ParseOptions(
        CWindow, {"-platform", "offscreen", "--save-timeline", "t.svg", "-reverse", "-style=fusion"}, Error);
    ASSERT_TRUE(Window) << Error;
    EXPECT_EQ(Window->SaveTimeline, "t.svg");
    // --save-timeline and its file name are taken out, while "offscreen" stays behind -platform as
    // its value. -reverse takes no value, and -style=fusion remains a single argument.
    EXPECT_EQ(Window->ToolkitArgs, (std::vector<std::string>{"-platform", "offscreen", "-reverse", "-style=fusion"}));
    // The long form on the window program; the console case above used -h.
    const auto Help = ParseOptions(CWindow, {"--help"}, Error);
    ASSERT_TRUE(Help) << Error;
    EXPECT_TRUE(Help->Help);
}

TEST(Options, BadArgumentsAreNamedWithWhatIsAllowed)
{
    struct TCase {
        TJJProgram Program;
        std::vector<std::string> Args;
        // The complete message, compared word for word, so a change of wording in the parser has
        // to be made here as well.
        std::string Error;
    };
    // These endings are shared by the cases that refuse a bad value and those where the value is
    // missing, so both messages must state the same limits.
    const std::string Runs = "a decimal number from 1 to 2147483647";
    const std::string Units = "a decimal number from 1 to 1000000";
    // 0 turns the failures off and 1 is refused, so the allowed values are not one unbroken range.
    const std::string Fail = "0 (never) or a decimal number from 2 to 2147483647";
    const std::string Pause = "a decimal number from 0 to 60000";
    const std::string Workers = "a decimal number from 1 to 256";
    const std::string Work = "a decimal number from 0 to 60000";
    const std::string Ui = "a decimal number from 0 to 1000";
    const std::string Range = "FROM:TO, milliseconds after the run's start, decimals allowed, TO at least 0.01 "
                              "above FROM (such as 0:2.5)";
    // An argument after an option is taken as its value unless it is itself a long option: "-1"
    // after --pause-ms is refused as a number, while "--stats" after --runs means the value is
    // missing. The number with twenty digits does not fit in 64 bits and must be refused, not
    // wrapped round into the range. A conflict between options is named only when each is good by
    // itself, so "--compare --handover queued" reports the bad value. Of several mistakes, the one
    // typed first is reported.
    const TCase Cases[] = {
        // Values that are not plain decimal, or empty.
        {CConsole, {"--runs", "abc"}, "--runs 'abc': expected " + Runs},
        {CConsole, {"--units", "0x10"}, "--units '0x10': expected " + Units},
        {CWindow, {"--units", "0x10"}, "--units '0x10': expected " + Units},
        {CConsole, {"--units", "+5"}, "--units '+5': expected " + Units},
        {CConsole, {"--units", " 5"}, "--units ' 5': expected " + Units},
        {CConsole, {"--units", "5 "}, "--units '5 ': expected " + Units},
        {CConsole, {"--units", "1e3"}, "--units '1e3': expected " + Units},
        {CConsole, {"--fail-every", ""}, "--fail-every '': expected " + Fail},
        {CWindow, {"--fail-every", ""}, "--fail-every '': expected " + Fail},
        {CConsole, {"--pause-ms", ""}, "--pause-ms '': expected " + Pause},
        {CConsole, {"--pause-ms="}, "--pause-ms '': expected " + Pause},
        {CConsole, {"--trace", ""}, "--trace '': expected a file name"},
        {CWindow, {"--save-timeline", ""},
         "--save-timeline '': expected a file name, saved as SVG when it ends in .svg and as PNG otherwise"},
        // Out of range.
        {CConsole, {"--runs", "0"}, "--runs '0': expected " + Runs},
        {CConsole, {"--runs", "2147483648"}, "--runs '2147483648': expected " + Runs},
        {CConsole, {"--pause-ms", "-1"}, "--pause-ms '-1': expected " + Pause},
        {CWindow, {"--pause-ms", "60001"}, "--pause-ms '60001': expected " + Pause},
        {CConsole, {"--pause-ms", "99999999999999999999"}, "--pause-ms '99999999999999999999': expected " + Pause},
        {CConsole, {"--workers", "0"}, "--workers '0': expected " + Workers},
        {CWindow, {"--workers", "257"}, "--workers '257': expected " + Workers},
        {CConsole, {"--fail-every", "1"}, "--fail-every '1': expected " + Fail},
        {CConsole, {"--units", "1000001"}, "--units '1000001': expected " + Units},
        {CConsole, {"--work-ms", "60001"}, "--work-ms '60001': expected " + Work},
        {CWindow, {"--work-ms", ""}, "--work-ms '': expected " + Work},
        {CConsole, {"--ui-ms", "1001"}, "--ui-ms '1001': expected " + Ui},
        {CWindow, {"--ui-ms", "-1"}, "--ui-ms '-1': expected " + Ui},
        {CConsole, {"--handover", "queued"}, "--handover 'queued': expected blocking or posted"},
        {CWindow, {"--handover", "Posted"}, "--handover 'Posted': expected blocking or posted"},
        {CConsole, {"--handover"}, "--handover needs a value: blocking or posted"},
        {CWindow, {"--save-timeline", "t.png", "--range", "5:2"}, "--range '5:2': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "1"}, "--range '1': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "a:b"}, "--range 'a:b': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "0:0.001"}, "--range '0:0.001': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "-1:2"}, "--range '-1:2': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "1e3:2e3"}, "--range '1e3:2e3': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", "0:3600001"}, "--range '0:3600001': expected " + Range},
        {CWindow, {"--save-timeline", "t.png", "--range", ".5:1"}, "--range '.5:1': expected " + Range},
        {CWindow, {"--range", "0:2"}, "--range picks the part of the run --save-timeline saves; give --save-timeline too"},
        // --compare chooses the hand-overs itself, whichever is typed first.
        {CConsole, {"--compare", "--handover", "posted"},
         "--compare runs both hand-overs, blocking then posted; leave out --handover"},
        {CConsole, {"--handover=blocking", "--runs", "3", "--compare"},
         "--compare runs both hand-overs, blocking then posted; leave out --handover"},
        {CConsole, {"--compare=yes"}, "--compare takes no value (given 'yes')"},
        {CConsole, {"--compare", "--handover", "queued"}, "--handover 'queued': expected blocking or posted"},
        {CWindow, {"--compare", "--handover", "posted"},
         "--compare runs both hand-overs, blocking then posted; leave out --handover"},
        {CConsole, {"--range", "0:2"}, "unknown option '--range'; see --help"},
        // Missing values, values on flags, repeats.
        {CConsole, {"--runs"}, "--runs needs a value: " + Runs},
        {CConsole, {"--runs", "--stats"}, "--runs needs a value: " + Runs},
        {CWindow, {"--save-timeline"},
         "--save-timeline needs a value: a file name, saved as SVG when it ends in .svg and as PNG otherwise"},
        {CWindow, {"-platform"}, "-platform needs a value"},
        {CConsole, {"--stats=1"}, "--stats takes no value (given '1')"},
        {CWindow, {"--help=yes"}, "--help takes no value (given 'yes')"},
        {CConsole, {"--runs", "1", "--runs", "2"}, "--runs given more than once; give it once"},
        {CWindow, {"--save-timeline", "a.png", "--save-timeline", "b.png"},
         "--save-timeline given more than once; give it once"},
        // What neither program knows, and each other's options.
        {CConsole, {"--bogus"}, "unknown option '--bogus'; see --help"},
        {CWindow, {"--bogus"}, "unknown option '--bogus'; see --help"},
        {CConsole, {"-r", "3"}, "unknown option '-r'; see --help"},
        {CConsole, {"-hx"}, "unknown option '-hx'; see --help"},
        {CWindow, {"-h=1"}, "unknown option '-h=1'; see --help"},
        {CWindow, {"-platformx"}, "unknown option '-platformx'; see --help"},
        {CConsole, {"3"}, "unexpected argument '3'; the program takes options only, see --help"},
        {CWindow, {"file.png"}, "unexpected argument 'file.png'; the program takes options only, see --help"},
        {CWindow, {"--runs", "2"}, "unknown option '--runs'; see --help"},
        {CWindow, {"--trace", "x.json"}, "unknown option '--trace'; see --help"},
        {CConsole, {"--save-timeline", "x.png"}, "unknown option '--save-timeline'; see --help"},
        {CConsole, {"-platform", "offscreen"}, "unknown option '-platform'; see --help"},
        // Several problems: the first one typed is the one named.
        {CConsole, {"--workers", "2", "--bogus", "--runs", "x"}, "unknown option '--bogus'; see --help"},
        {CConsole, {"--runs", "x", "--bogus"}, "--runs 'x': expected " + Runs},
        {CConsole, {"7", "--units", "0"}, "unexpected argument '7'; the program takes options only, see --help"},
        {CWindow, {"--units", "0", "--runs", "1"}, "--units '0': expected " + Units},
    };
    for (const auto& C : Cases) {
        // New for every case, so a message left from the case before cannot pass for this one.
        std::string Error;
        // A refusal gives an empty result along with the message; both are checked, since a caller
        // tests the first and shows the second.
        EXPECT_FALSE(ParseOptions(C.Program, C.Args, Error)) << Name(C.Program) << ": " << C.Error;
        EXPECT_EQ(Error, C.Error) << Name(C.Program);
    }
}

// The usage texts name the same shared knobs with the same bounds.
TEST(Options, UsageTextsShareTheKnobs)
{
    // Both programs go through the same lines, so a limit or default changed in just one of the
    // texts fails for that program.
    for (const TJJProgram P : {CConsole, CWindow}) {
        const std::string Text = Usage(P, "prog");
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // beginning of the text and not whether the words occur somewhere.
        EXPECT_EQ(Text.rfind("usage: prog ", 0), 0u) << Name(P);
        // Compared with their column spacing and line ends. The entries for --work-ms and --ui-ms
        // run over several lines, and only the first line of each is checked.
        for (const char* Line : {"  --workers N     worker threads, 1 to 256 (default 5)\n",
                                 "  --units N       work units per run, 1 to 1000000 (default 100)\n",
                                 "  --pause-ms N    each worker's pause between units, 0 to 60000 (default 100)\n",
                                 "  --work-ms N     what if the work on each unit blocked N ms, as a job waiting for a\n",
                                 "  --ui-ms N       what if the UI thread took N ms over each line, as a slow window\n",
                                 "  -h, --help      show this help and exit\n"})
            EXPECT_NE(Text.find(Line), std::string::npos) << Name(P) << ": " << Line;
    }
}

// Each manual page's synopsis and options name exactly the long options
// (and -h) its program's usage text lists.
TEST(Options, ManualPagesNameTheOptionsOfTheUsage)
{
    // Collects the options a text names. The result is a set, so repeats and the order of mention
    // do not matter when page and usage are compared.
    const auto Options = [](const std::string& AText) {
        std::string Plain;   // roff writes "\-\-runs" for "--runs"
        // Drops a backslash only when a dash follows, so "\-\-runs" becomes "--runs" and other
        // roff escapes stay. The test for the last character comes before the look at the next
        // one, which keeps the index inside the text.
        for (std::size_t I = 0; I < AText.size(); ++I)
            if (AText[I] != '\\' || I + 1 == AText.size() || AText[I + 1] != '-')
                Plain += AText[I];
        std::set<std::string> Found;
        // An option counts only at the start of the text or after a character that is neither a
        // dash nor part of a word, so the tail of a longer word is not taken for one. That leading
        // character is the first group; the second holds the option itself. The final \b keeps
        // "-h" from matching the start of something like "-hx".
        const std::regex Option("(^|[^-\\w])(--[a-z][a-z-]*|-h)\\b");
        for (auto It = std::sregex_iterator(Plain.begin(), Plain.end(), Option); It != std::sregex_iterator(); ++It)
            Found.insert((*It)[2]);
        return Found;
    };
    const struct {
        TJJProgram Program;
        const char* Page;
    } Pages[] = {{CConsole, JJ_CONSOLE_MAN_PAGE}, {CWindow, JJ_WINDOW_MAN_PAGE}};
    for (const auto& P : Pages) {
        std::ifstream File(P.Page);
        // A page that cannot be opened stops the test with its path, instead of being compared as
        // an empty text.
        ASSERT_TRUE(File) << P.Page;
        // The extra parentheses round the first iterator are needed: without them the line would
        // declare a function.
        const std::string Whole((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
        // Cuts out one section, from its .SH heading up to the next heading, or an empty string
        // when the page has no such heading.
        const auto Section = [&](const std::string& AName) {
            const auto From = Whole.find(".SH " + AName + "\n");
            // For the last section there is no next heading and To is npos; npos - From is still
            // longer than the rest of the page, and substr then stops at its end.
            const auto To = From == std::string::npos ? From : Whole.find("\n.SH ", From + 1);
            return From == std::string::npos ? std::string() : Whole.substr(From, To - From);
        };
        // Only these two sections are read, so an option mentioned elsewhere on the page, in an
        // example for instance, neither helps nor hurts.
        const std::string Page = Section("SYNOPSIS") + Section("OPTIONS");
        ASSERT_FALSE(Page.empty()) << P.Page;
        const auto InUsage = Options(Usage(P.Program, "prog"));
        // Makes sure the search finds options at all; if it found none in either text, two empty
        // sets would compare equal and the test would pass.
        EXPECT_TRUE(InUsage.count("--workers") && InUsage.count("--help")) << Name(P.Program);
        // Equality works both ways: an option missing from the page fails, and so does one the
        // page still describes after the usage text dropped it.
        EXPECT_EQ(Options(Page), InUsage) << P.Page;
    }
}

}  // namespace
