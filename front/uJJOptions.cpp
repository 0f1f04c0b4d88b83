/*
 * Turns the command line of either program, console or window, into a filled options record or a
 * one-line error, and writes the usage text. One table of option rows per program drives the whole
 * parse. The typed arguments are first regrouped into tokens while their positions are kept, then
 * CLI11 sorts the tokens, then each value is checked against its row. Problems from all three
 * steps gather in one list, and the one typed earliest becomes the error. Checks that involve two
 * options run only when that list is empty.
 */
#include "front/uJJOptions.h"

#include "front/uJJFrontEnd.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

namespace {

// Upper limit for counts that have no limit of their own. Numbers end up in a std::int32_t, so a
// larger Max in the table would let the cast in ParseOptions change the value.
constexpr auto CInt32Max = std::numeric_limits<std::int32_t>::max();

// Decides how a value is judged: okFlag takes none, okCount goes through Decimal and the row's
// bounds, okRange through Range. okText accepts whatever is not empty, except for --handover,
// whose names ParseOptions checks itself.
enum class TKind { okFlag, okCount, okText, okRange };

// --range's bounds: a view no narrower than the timeline zooms to, within an
// hour of the run's start.
constexpr double CMinRangeMs = 0.01;
// 60 * 60 * 1000. Only TO is compared with it, which bounds FROM too because FROM must lie below
// TO.
constexpr double CMaxRangeMs = 3'600'000;

// One row of the table. An okCount row must have Set, which ParseOptions calls without a null
// test, and an okText or okRange row must have Allowed, which ReadTyped turns into a std::string
// as soon as the option is met.
struct TOptionDef {
    // The spelling typed by the user and also the key into ParseOptions' maps, so it must be
    // unique within one program's table.
    const char* Name;
    TKind Kind;
    std::int64_t Min = 0, Max = 0;   // okCount
    // Makes room for a gap in the range: with Min 2, --fail-every takes 0, refuses 1 and takes 2.
    bool ZeroToo = false;            // okCount: 0 allowed below Min (--fail-every)
    const char* Allowed = nullptr;   // okText, okRange: what the value must be
    void (*Set)(TJJOptions&, std::int32_t) = nullptr;   // okCount: where the number goes
};

// An option that belongs to the other program only is left out of the table, so typing it is
// reported as unknown, as a misspelt one would be. A new okCount row needs no other parsing code,
// but a new flag or text option must also be copied into the result at the end of ParseOptions.
std::vector<TOptionDef> Definitions(TJJProgram AProgram)
{
    std::vector<TOptionDef> Result = {
        {"--help", TKind::okFlag},
        {"--version", TKind::okFlag},
        {"--workers", TKind::okCount, 1, TJJMgtParams::CMaxWorkers, false, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.Params.Workers = AN; }},
        {"--units", TKind::okCount, 1, TJJMgtParams::CMaxUnits, false, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.Params.Units = AN; }},
        {"--fail-every", TKind::okCount, 2, CInt32Max, true, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.Params.FailEvery = AN; }},
        {"--pause-ms", TKind::okCount, 0, TJJMgtParams::CMaxPauseMs, false, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.Params.PauseMs = static_cast<std::uint32_t>(AN); }},
        {"--work-ms", TKind::okCount, 0, TJJMgtParams::CMaxWorkMs, false, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.Params.WorkMs = static_cast<std::uint32_t>(AN); }},
        {"--ui-ms", TKind::okCount, 0, TJJFrontEnd::CMaxUiDelayMs, false, nullptr,
         [](TJJOptions& AO, std::int32_t AN) { AO.UiMs = AN; }},
        {"--handover", TKind::okText, 0, 0, false, "blocking or posted"},
    };
    if (AProgram == TJJProgram::jpConsole) {
        Result.push_back({"--runs", TKind::okCount, 1, CInt32Max, false, nullptr,
                          [](TJJOptions& AO, std::int32_t AN) { AO.Runs = AN; }});
        Result.push_back({"--stats", TKind::okFlag});
        Result.push_back({"--summary", TKind::okFlag});
        Result.push_back({"--compare", TKind::okFlag});
        Result.push_back({"--trace", TKind::okText, 0, 0, false, "a file name"});
    } else {
        Result.push_back({"--save-timeline", TKind::okText, 0, 0, false,
                          "a file name, saved as SVG when it ends in .svg and as PNG otherwise"});
        // The 0.01 is written out here and again in Usage, so a change to CMinRangeMs has to be
        // made in those texts as well.
        Result.push_back({"--range", TKind::okRange, 0, 0, false,
                          "FROM:TO, milliseconds after the run's start, decimals allowed, TO at least 0.01 "
                          "above FROM (such as 0:2.5)"});
        Result.push_back({"--compare", TKind::okFlag});
    }
    return Result;
}

// Qt's own options, which the window passes on; true: takes a value.
const std::map<std::string, bool>& ToolkitOptions()
{
    // Built on the first call and shared afterwards. ReadTyped compares an iterator from one call
    // with end() from another, which works because each call returns this same map.
    static const std::map<std::string, bool> Options = {
        {"-platform", true},      {"-platformpluginpath", true}, {"-platformtheme", true},
        {"-plugin", true},        {"-qwindowgeometry", true},    {"-qwindowicon", true},
        {"-qwindowtitle", true},  {"-session", true},            {"-display", true},
        {"-geometry", true},      {"-style", true},              {"-stylesheet", true},
        {"-reverse", false},      {"-widgetcount", false},       {"-nograb", false},
        {"-dograb", false},       {"-sync", false},
    };
    return Options;
}

// Forms Qt also takes with the value after '='.
bool IsToolkitAssignment(const std::string& AArg)
{
    // rfind with position 0 can match only at the start, so it is a prefix test. Such an argument
    // carries its value with it, and ReadTyped takes nothing after it.
    for (const char* Prefix : {"-style=", "-stylesheet=", "-qmljsdebugger=", "-fontengine=", "-dialogs="})
        if (AArg.rfind(Prefix, 0) == 0)
            return true;
    return false;
}

// Shows a value in a message: always quoted, so that an empty one shows.
std::string Quoted(const std::string& AValue)
{
    return "'" + AValue + "'";
}

// For --fail-every this gives "0 (never) or a decimal number from 2 to 2147483647". ReadTyped uses
// it for a missing or empty value and ParseOptions for a bad one, so both name the same limits.
std::string CountAllowed(const TOptionDef& ADef)
{
    std::string Range = "a decimal number from " + std::to_string(ADef.Min) + " to " + std::to_string(ADef.Max);
    return ADef.ZeroToo ? "0 (never) or " + Range : Range;
}

// Decimal digits only: no sign, base prefix, blank or empty value.
std::optional<std::int64_t> Decimal(const std::string& AText)
{
    // Eighteen digits are at most 999999999999999999, which fits std::int64_t, so std::stoll
    // cannot throw for overflow. Leading zeros count towards the eighteen.
    if (AText.empty() || AText.size() > 18 ||
        !std::all_of(AText.begin(), AText.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    return std::stoll(AText);
}

// "FROM:TO", each decimal digits with an optional fraction, in bounds.
std::optional<TJJTimeRange> Range(const std::string& AText)
{
    // Splits at the first dot: "2.5" gives "2" and "5", and "3" gets the fraction "0". Both parts
    // need a digit, so "2." and ".5" are refused, and in "1.2.3" the second dot lands in the
    // fraction and fails the digit test.
    const auto Number = [](const std::string& APart) -> std::optional<double> {
        const std::size_t Dot = APart.find('.');
        const std::string Whole = APart.substr(0, Dot);
        const std::string Fraction = Dot == std::string::npos ? std::string("0") : APart.substr(Dot + 1);
        const auto Digits = [](const std::string& AS) {
            // Nine digits at most on each side keep the number far inside what a double holds, so
            // std::stod has no overflow to throw for.
            return !AS.empty() && AS.size() <= 9 &&
                   std::all_of(AS.begin(), AS.end(), [](char C) { return C >= '0' && C <= '9'; });
        };
        if (!Digits(Whole) || !Digits(Fraction))
            return std::nullopt;
        return std::stod(Whole + "." + Fraction);
    };
    const std::size_t Colon = AText.find(':');
    if (Colon == std::string::npos)
        return std::nullopt;
    // Only the first colon splits. In "1:2:3" the TO part is "2:3", which is not all digits, so
    // the whole value is refused.
    const auto From = Number(AText.substr(0, Colon));
    const auto To = Number(AText.substr(Colon + 1));
    // The 1e-9 lets a range typed exactly 0.01 wide pass: 0.03 - 0.02 comes out slightly below
    // 0.01 in binary floating point. The same test refuses an empty range such as 5:5 and a
    // reversed one.
    if (!From || !To || *To - *From < CMinRangeMs - 1e-9 || *To > CMaxRangeMs)
        return std::nullopt;
    return TJJTimeRange{*From, *To, AText};
}

// A problem and where in the arguments it is, so that the first one typed
// is the one reported.
struct TProblem {
    // Index into the arguments as typed, not into the tokens. ParseOptions picks the smallest.
    std::size_t At = 0;
    std::string Text;
};

// The arguments as CLI11 gets them, and what CLI11 cannot say in the order
// typed, found first: a value option with nothing after it (or another
// option after it), an empty value, a flag given a value, a short option
// other than -h. Each option and its value go on as one "--name=value"
// token, so that CLI11 takes any value, "-1" included. Qt's options are set
// aside for Qt (AToolkitArgs). Positions count the arguments as typed.
struct TTyped {
    // Runs parallel to Origin, so the two must grow together. "--runs 3 --stats" gives the tokens
    // "--runs=3" and "--stats" with origins 0 and 2.
    std::vector<std::string> Tokens;
    std::vector<std::size_t> Origin;   // the typed position of each token
};

// Walks the arguments once. One that causes a problem is noted and not passed on as a token, so
// CLI11 never sees it and it is not reported a second time. The walk goes on after a problem, as
// ParseOptions chooses among them later.
TTyped ReadTyped(TJJProgram AProgram, const std::vector<TOptionDef>& ADefs, const std::vector<std::string>& AArgs,
                 std::vector<std::string>& AToolkitArgs, std::vector<TProblem>& AProblems)
{
    // The pointer returned points into ADefs, which must stay unchanged while it is in use.
    const auto Find = [&](const std::string& AName) -> const TOptionDef* {
        for (const TOptionDef& D : ADefs)
            if (AName == D.Name)
                return &D;
        return nullptr;
    };
    // What cannot be an option's value: another of the program's options.
    const auto IsOption = [&](const std::string& AArg) {
        // The part after '=' is cut off first, so "--units=5" also counts as an option. In
        // "--trace --units=5" the trace is therefore reported as lacking its value instead of
        // taking "--units=5" as a file name. An unlisted "--x" is not an option here and would be
        // taken as the value.
        const std::string Name = AArg.rfind("--", 0) == 0 ? AArg.substr(0, AArg.find('=')) : AArg;
        return Find(Name) != nullptr || AArg == "-h" ||
               (AProgram == TJJProgram::jpWindow && ToolkitOptions().count(AArg) > 0);
    };
    TTyped Result;
    for (std::size_t I = 0; I < AArgs.size(); ++I) {
        const std::string& Arg = AArgs[I];
        // Comes before the short-option test below, because Qt's options start with a single dash
        // and would be refused there. In the console program they are refused.
        if (AProgram == TJJProgram::jpWindow) {
            const auto Toolkit = ToolkitOptions().find(Arg);
            if (Toolkit != ToolkitOptions().end()) {
                AToolkitArgs.push_back(Arg);
                if (Toolkit->second) {
                    if (I + 1 == AArgs.size()) {
                        // This was the last argument, so leaving the loop skips nothing.
                        AProblems.push_back({I, Arg + " needs a value"});
                        break;
                    }
                    AToolkitArgs.push_back(AArgs[++I]);
                }
                continue;
            }
            if (IsToolkitAssignment(Arg)) {
                AToolkitArgs.push_back(Arg);
                continue;
            }
        }
        // The only short option is -h: "-hx" or "-h=1" are named as typed,
        // not as the pieces CLI11 would split them into.
        if (Arg.size() > 1 && Arg[0] == '-' && Arg[1] != '-' && Arg != "-h") {
            // A number with no option before it, such as "-1", ends here too. After "--runs" it
            // does not, since it was already taken as that option's value. A lone "-" is let
            // through and is later reported as an unexpected argument.
            AProblems.push_back({I, "unknown option " + Quoted(Arg) + "; see --help"});
            continue;
        }
        const std::size_t Eq = Arg.find('=');
        const std::string Name = Arg.rfind("--", 0) == 0 ? Arg.substr(0, Eq) : Arg;
        const TOptionDef* Def = Find(Name);
        // Name is shorter than Arg only when an '=' was cut off, so "--stats=1" is refused, and so
        // is "--stats=" with nothing after it.
        if (Def != nullptr && Def->Kind == TKind::okFlag && Eq != std::string::npos && Name.size() < Arg.size()) {
            AProblems.push_back({I, Name + " takes no value (given " + Quoted(Arg.substr(Eq + 1)) + ")"});
            continue;
        }
        if (Def != nullptr && Def->Kind != TKind::okFlag) {
            const std::string Allowed = Def->Kind == TKind::okCount ? CountAllowed(*Def) : std::string(Def->Allowed);
            const std::size_t At = I;
            std::optional<std::string> Value;
            // Three cases: "--runs=3" takes what follows the '=', "--runs 3" takes the next
            // argument, and otherwise Value stays unset. Only the first '=' splits, so
            // "--trace=a=b" names the file "a=b".
            if (Name.size() < Arg.size())
                Value = Arg.substr(Eq + 1);
            else if (I + 1 < AArgs.size() && !IsOption(AArgs[I + 1]))
                Value = AArgs[++I];
            if (!Value) {
                AProblems.push_back({At, Name + " needs a value: " + Allowed});
                continue;
            }
            // An empty value was typed, unlike a missing one, so the message quotes it. Stopping
            // it here lets ParseOptions read an empty SaveTimeline as "not given".
            if (Value->empty()) {
                AProblems.push_back({At, Name + " " + Quoted(*Value) + ": expected " + Allowed});
                continue;
            }
            Result.Tokens.push_back(Name + "=" + *Value);
            Result.Origin.push_back(At);
            continue;
        }
        // Flags, -h, unknown long options and bare words go on as typed. CLI11 returns the ones it
        // does not know through remaining().
        Result.Tokens.push_back(Arg);
        Result.Origin.push_back(I);
    }
    return Result;
}

}  // namespace

// On failure returns nullopt with one message in AError; on success AError is left as it was.
// --help gives no shortcut: a bad argument beside it is still an error, because Problems is looked
// at before the flags are copied.
std::optional<TJJOptions> ParseOptions(TJJProgram AProgram, const std::vector<std::string>& AArgs,
                                       std::string& AError)
{
    const std::vector<TOptionDef> Defs = Definitions(AProgram);
    // An option that was not typed leaves its member at the default, since the loops below write
    // only what was given.
    TJJOptions Options;
    std::vector<TProblem> Problems;

    const TTyped Typed = ReadTyped(AProgram, Defs, AArgs, Options.ToolkitArgs, Problems);
    const std::vector<std::string>& Tokens = Typed.Tokens;
    const std::vector<std::size_t>& Origin = Typed.Origin;

    CLI::App App;
    // The usage text and every message are ours; CLI11 sorts the arguments
    // into options, their values and the rest.
    App.set_help_flag();
    // Without this CLI11 would throw at the first argument it does not know, and the message and
    // its position could not be chosen here.
    App.allow_extras();
    // App owns the options behind these pointers. It also keeps references to entries of Values
    // and Flags and writes through them while parsing. A std::map leaves its elements in place as
    // more are added; a container that moves them would leave those references dangling.
    std::map<std::string, CLI::Option*> Parsed;
    std::map<std::string, std::string> Values;
    std::map<std::string, bool> Flags;
    for (const TOptionDef& D : Defs) {
        if (D.Kind == TKind::okFlag) {
            // The short name is only another way to type it. The maps know the option as "--help".
            const std::string Names = std::string(D.Name) == "--help" ? "-h,--help" : D.Name;
            Parsed[D.Name] = App.add_flag(Names, Flags[D.Name]);
        } else {
            // TakeLast keeps CLI11 from throwing when an option is repeated, so the count test
            // below can report the repeat with its position.
            Parsed[D.Name] = App.add_option(D.Name, Values[D.Name])
                                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }
    std::vector<std::string> Reversed(Tokens.rbegin(), Tokens.rend());   // CLI11 takes from the back
    try {
        App.parse(Reversed);
    } catch (const CLI::ParseError& E) {
        // Nothing above leaves CLI11 a reason to throw; say so plainly if it does.
        AError = std::string("cannot read the arguments: ") + E.what();
        // Keeps the message on one line, as the usage text promises for a bad argument.
        std::replace(AError.begin(), AError.end(), '\n', ' ');
        return std::nullopt;
    }

    // Where a token (an option: its first "NAME=value") was typed.
    const auto FirstAt = [&](const std::string& AToken, bool AOption) {
        // The '=' is part of the comparison, so "--runs" finds "--runs=3" but not a longer name
        // that begins the same way. It relies on ReadTyped having joined each option to its value.
        for (std::size_t T = 0; T < Tokens.size(); ++T)
            if (AOption ? Tokens[T].rfind(AToken + "=", 0) == 0 : Tokens[T] == AToken)
                return Origin[T];
        // One past the last position, so a problem whose token is not found gives way to those
        // that have a place.
        return AArgs.size();
    };
    for (const std::string& Extra : App.remaining()) {
        const bool Option = Extra.size() > 1 && Extra[0] == '-';
        Problems.push_back({FirstAt(Extra, false), Option ? "unknown option " + Quoted(Extra) + "; see --help"
                                                   : "unexpected argument " + Quoted(Extra) +
                                                         "; the program takes options only, see --help"});
        break;   // later extras come later than the first
    }
    for (const TOptionDef& D : Defs) {
        const CLI::Option* O = Parsed[D.Name];
        // The count tells "not typed" from "typed", which the value alone could not. Flags have
        // nothing to check and are copied after the loop.
        if (O->count() == 0 || D.Kind == TKind::okFlag)
            continue;
        const std::size_t At = FirstAt(D.Name, true);
        // The position is that of the first use: in "--runs 1 --bogus --runs 2" the repeat is at 0
        // and is reported ahead of "--bogus" at 2.
        if (O->count() > 1) {
            Problems.push_back({At, std::string(D.Name) + " given more than once; give it once"});
            continue;
        }
        const std::string& Value = Values[D.Name];
        // The one okText option with a fixed set of names, so it is picked out by name before the
        // general okText case skips the rest.
        if (D.Kind == TKind::okText && std::string(D.Name) == "--handover") {
            if (const auto Mode = HandOverFromName(Value))
                Options.HandOver = *Mode;
            else
                Problems.push_back({At, std::string(D.Name) + " " + Quoted(Value) + ": expected " + D.Allowed});
            continue;
        }
        if (D.Kind == TKind::okText)
            continue;   // any name but an empty one, refused above
        if (D.Kind == TKind::okRange) {
            Options.Range = Range(Value);
            if (!Options.Range)
                Problems.push_back({At, std::string(D.Name) + " " + Quoted(Value) + ": expected " + D.Allowed});
            continue;
        }
        const auto Number = Decimal(Value);
        // Number is tested before it is dereferenced, so text that is not a number falls through
        // to the same message as one out of bounds. For --workers 0 the first half fails and
        // ZeroToo is false, so it is refused.
        const bool InRange = Number && ((*Number >= D.Min && *Number <= D.Max) || (D.ZeroToo && *Number == 0));
        if (!InRange) {
            Problems.push_back({At, std::string(D.Name) + " " + Quoted(Value) + ": expected " + CountAllowed(D)});
            continue;
        }
        // The cast keeps the value only because the range test came first and no row's Max may
        // exceed CInt32Max.
        D.Set(Options, static_cast<std::int32_t>(*Number));
    }
    if (!Problems.empty()) {
        // The list is not in typed order: ReadTyped's problems come first, then the extra
        // argument, then the values in table order. For "--runs 0 --bogus" the list holds --bogus
        // (2) before --runs (0), and --runs is reported. On equal positions min_element keeps the
        // one added first.
        AError = std::min_element(Problems.begin(), Problems.end(), [](const TProblem& A, const TProblem& B) {
                     return A.At < B.At;
                 })->Text;
        return std::nullopt;
    }
    Options.Help = Flags["--help"];
    Options.Version = Flags["--version"];
    // Only the console table has --stats and --summary. In the window program they have no entry
    // in Flags, and the count test leaves them false without adding one.
    Options.Stats = Flags.count("--stats") > 0 && Flags["--stats"];
    Options.Summary = Flags.count("--summary") > 0 && Flags["--summary"];
    Options.Compare = Flags.count("--compare") > 0 && Flags["--compare"];
    if (AProgram == TJJProgram::jpConsole)
        Options.TracePath = Values["--trace"];
    else
        Options.SaveTimeline = Values["--save-timeline"];
    // Asks whether --handover was typed, not what it holds, because typing the default would look
    // the same as leaving it out.
    if (Options.Compare && Parsed["--handover"]->count() > 0) {
        AError = "--compare runs both hand-overs, blocking then posted; leave out --handover";
        return std::nullopt;
    }
    // Only the window's table has --range, so this cannot be reached in the console program.
    if (Options.Range && Options.SaveTimeline.empty()) {
        AError = "--range picks the part of the run --save-timeline saves; give --save-timeline too";
        return std::nullopt;
    }
    // The ranges above are the coordinator's; this only guards against the
    // two drifting apart.
    if (const auto Problem = Options.Params.Problem()) {
        AError = *Problem;
        return std::nullopt;
    }
    return Options;
}

// Limits come from the same constants the table uses, so those cannot differ from what is
// accepted. The option names, the default 1 for --runs and the default 0 for --ui-ms are plain
// text and must be kept in step by hand.
std::string Usage(TJJProgram AProgram, const std::string& AProgramName)
{
    // Default-constructed just to read the defaults the text states, so changing one in
    // TJJMgtParams changes the help too.
    const TJJMgtParams D;
    const bool Console = AProgram == TJJProgram::jpConsole;
    std::string Text = "usage: " + AProgramName;
    if (Console) {
        Text += " [--runs N] [--workers N] [--units N] [--fail-every N] [--pause-ms N]\n"
                "       [--work-ms N] [--ui-ms N] [--handover blocking|posted | --compare] [--stats]\n"
                "       [--summary] [--trace FILE] [-h|--help] [--version]\n"
                "Runs the multi-threaded task demo in the terminal, printing every progress line the\n"
                "window would show.\n"
                "  --runs N        runs to make, one after the other (default 1)\n";
    } else {
        Text += " [--save-timeline FILE [--range FROM:TO]] [--compare]\n"
                "       [--workers N] [--units N] [--fail-every N] [--pause-ms N] [--work-ms N]\n"
                "       [--ui-ms N] [--handover blocking|posted] [Qt's options] [-h|--help] [--version]\n"
                "Opens the window of the multi-threaded task demo.\n"
                "  --save-timeline FILE\n"
                "                  press the button once, save the run's timeline to FILE (SVG when\n"
                "                  it ends in .svg, PNG otherwise) and exit\n"
                "  --range FROM:TO only the part of the run from FROM to TO milliseconds after its\n"
                "                  start (decimals allowed, at least 0.01 wide), such as 0:2.5; drawn\n"
                "                  up to the run's end, refused (status 2) when it holds none of it\n"
                "  --compare       run the knobs twice, the blocking hand-over then the posted one,\n"
                "                  and show the two runs stacked on one time axis (with\n"
                "                  --save-timeline: save the pair as one picture and exit)\n";
    }
    // The options both programs share, placed between the two parts that depend on the program.
    Text += "  --workers N     worker threads, 1 to " + std::to_string(TJJMgtParams::CMaxWorkers) +
            " (default " + std::to_string(D.Workers) + ")\n"
            "  --units N       work units per run, 1 to " + std::to_string(TJJMgtParams::CMaxUnits) +
            " (default " + std::to_string(D.Units) + ")\n"
            "  --fail-every N  every Nth request that gets a unit fails, 0 never, or at least 2\n"
            "                  (default " + std::to_string(D.FailEvery) + ")\n"
            "  --pause-ms N    each worker's pause between units, 0 to " +
            std::to_string(TJJMgtParams::CMaxPauseMs) + " (default " + std::to_string(D.PauseMs) + ")\n"
            "  --work-ms N     what if the work on each unit blocked N ms, as a job waiting for a\n"
            "                  disk would, 0 to " + std::to_string(TJJMgtParams::CMaxWorkMs) +
            " (default " + std::to_string(D.WorkMs) + ")\n"
            "  --ui-ms N       what if the UI thread took N ms over each line, as a slow window\n"
            "                  would (the worker waits, holding the lock), 0 to " +
            std::to_string(TJJFrontEnd::CMaxUiDelayMs) + " (default 0)\n"
            "  --handover blocking|posted\n"
            "                  how a worker hands its lines to the UI thread: blocking, it waits\n"
            "                  until each is shown (default); posted, it queues them (at most " +
            std::to_string(TJJPostedLines::CMaxQueued) + ")\n"
            "                  and goes on, in the same order\n";
    if (Console) {
        Text += "  --stats         after each run, print its duration, requests, failures and units\n"
                "                  per second on stderr\n"
                "  --summary       after each run, two lines on stderr: \"ceiling: C units/s (measured\n"
                "                  M units/s)\", the most units per second its knobs allow beside the\n"
                "                  rate it made, and \"bound by: LIMIT: ...\", what held it back\n"
                "                  (pauses, work, lock or UI thread) in a sentence with its numbers\n"
                "  --compare       make the runs with the blocking hand-over, then again with the\n"
                "                  posted one (--runs N each, numbered on); after each, one line on\n"
                "                  stderr: \"blocking: run K: S s, U units/s; ceiling C units/s; bound\n"
                "                  by LIMIT\" (or \"posted: ...\"), and at the end \"posted vs blocking:\n"
                "                  R.RRx units/s (median P vs B units/s, N runs each)\"; not with\n"
                "                  --handover\n"
                "  --trace FILE    write what every thread did, run after run, to FILE as Chrome\n"
                "                  trace-event JSON (open it in a trace viewer such as Perfetto);\n"
                "                  FILE is replaced, never written through (a link is replaced too)\n";
    }
    Text += "  -h, --help      show this help and exit\n"
            "  --version       show the version and exit\n"
            "Numbers are decimal digits. A bad argument prints one line on stderr and exits with 2.\n";
    if (Console) {
        Text += "A run that ends with an error prints one line on stderr and exits with 1; a trace\n"
                "file or standard output that cannot be written, with 3.\n"
                "SIGINT or SIGTERM stops the workers and exits with 130 or 143.\n";
    } else {
        Text += "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt. Without a\n"
                "display it says so and exits with 2. A timeline that could not be saved exits with\n"
                "3 (not written) or 1 (no finished run), after one line on stderr.\n";
    }
    return Text;
}

// Judges from the environment and the arguments ReadTyped set aside for Qt, without opening a
// display, so true does not promise that a connection will succeed.
bool HasDisplay(const std::vector<std::string>& AToolkitArgs)
{
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    // QT_QPA_PLATFORM counts because it picks Qt's platform plugin, and one such as offscreen
    // needs no display.
    for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* Value = std::getenv(Name);
        // A variable that is set but empty counts as not set.
        if (Value != nullptr && *Value != '\0')
            return true;
    }
    // Matches the separate form only, which is how ReadTyped stores it, with the plugin's name as
    // the next element.
    return std::find(AToolkitArgs.begin(), AToolkitArgs.end(), "-platform") != AToolkitArgs.end();
#else
    (void)AToolkitArgs;
    // On other systems these variables do not tell whether there is a display, so one is assumed.
    return true;
#endif
}
