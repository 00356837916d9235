/*
 * Turns the program's arguments into Options, or into a text and an exit status that end the run
 * before it starts. One pass from left to right fills in the options, and the first error, or a
 * request for help or the version, ends it on the spot. What the options mean to each other is
 * settled after that pass, because they may come in any order. Nothing is printed here: the text
 * goes back to the caller in the result.
 */
#include "platform/CommandLine.h"

#include "platform/Script.h"
#include "platform/internal/NumberText.h"
#include "platform/internal/Quote.h"

namespace platform {

// The limits in this text are typed out by hand. The day's 86400 seconds and the scale's 1 to 6
// are checked in parseCommandLine, so a change there has to be made here too.
std::string usageText() {
    return "usage: kestrin [options]\n"
           "  --headless            run without a window or sound, on virtual time, as fast as it goes\n"
           "  --script FILE         play the touches and commands of FILE\n"
           "  --record FILE         write this run's touches, keys and game controllers to FILE as a script\n"
           "                        that --script plays back\n"
           "  --quit-after SECONDS  quit at that time of the game (virtual time when headless; a minimised\n"
           "                        window's game stands still), at most 86400\n"
           "  --seed N              seed the random numbers (otherwise taken from the clock)\n"
           "  --scale N             window size, or screenshot size when headless, as N times 480 x 320 (1 to 6;\n"
           "                        reduced to what the display fits), instead of the size kept from last time\n"
           "  --fullscreen          start in full screen\n"
           "  --mute                play no sound\n"
           "  --no-rumble           no rumble on the game controllers when an archer is hit\n"
           "  --computer LEVEL      the computer's level, classic, easy, hard or master: Vs Computer starts at it\n"
           "                        without asking (classic unless given, headless)\n"
           "  --reset-settings      start from the default settings and forget the kept ones\n"
           "  --data DIR            load pictures and sounds from DIR\n"
           "  --host [PORT]         host an online match at once (on port 47010 unless given; 0: any): it\n"
           "                        begins when a friend joins; with --relay, a new room on the relay\n"
           "  --join ADDRESS[:PORT] join the online match a friend hosts\n"
           "  --relay URL           the relay (ws://HOST:PORT or wss://...) for room codes; it is remembered\n"
           "  --room new|CODE       with --relay: open a new room as its host, or join the room of that code\n"
           "  --help                print this help and exit (also -h)\n"
           "  --version             print the version and exit (also -V)\n"
           "keys (the aiming keys by their place on the keyboard; Ctrl+Q and M by the letter printed on them):\n"
           "  Left/Right, A/D       turn the aim 2 degrees (Shift: 0.5)\n"
           "  Up/Down, W/S          change the power 10 points (Shift: 1)\n"
           "  Space, Enter          loose the aim drawn, or with none drawn the archer's last aim at once;\n"
           "                        dismiss a turn banner; leave a match that has ended\n"
           "  Esc                   let a drawn aim go without shooting; else open or close the options\n"
           "                        overlay, leave a match that has ended, close the about screen\n"
           "  M                     sound off or on, the same switch as the overlay's sound tick\n"
           "  Tab, Shift+Tab        on a menu (home, about, options), move its focus, as the arrows and W/A/S/D\n"
           "                        do there; Enter or Space picks what is focused; Esc on the home screen\n"
           "                        focuses Quit\n"
           "  F1                    the controls page (also a game controller's Back button)\n"
           "  F11, Alt+Enter        full screen     F12  screenshot     Ctrl+Q  quit\n"
           "A game controller plays every screen too: the left stick aims (pulled away from the shot), the D-pad\n"
           "steps the aim and moves a menu's focus, A looses or picks, B lets the aim go or goes back, Start opens\n"
           "the options, Back the controls page. KESTRIN_CONTROLLER_DB may name a mappings file to add to SDL's.\n"
           "The aiming keys draw the bow as a drag would, from above the middle of the screen on the side the\n"
           "arrow is to fly to, starting at the archer's last aim: its last shot, or a drag let go since without\n"
           "shooting (45 degrees, 100 points at first).\n"
           "The window's size and place are kept in $XDG_CONFIG_HOME/kestrin/window.ini.\n"
           "\n"
           "Ctrl-C (SIGINT), SIGTERM, SIGHUP (a closed terminal) or SIGQUIT ends a headless run at once with\n"
           "status 130, 143, 129 or 131, and quits a window as closing it does (status 0); a recording is complete\n"
           "up to that moment. SIGUSR1, SIGUSR2 and SIGPIPE are ignored. A stop of the process (SIGSTOP or a\n"
           "suspended machine) is time a window's game does not see. A bad command line or script gives status 2,\n"
           "missing resources 1, and a recording, screenshot or state line that could not be written 1.\n";
}

// An option given twice keeps its last value, since each one simply overwrites its field. After an
// error the result still holds the options read so far, so exitStatus has to be looked at before
// they are used.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine result;
    // Gives back a copy of the result with the error filled in, so that a check can end the parse
    // in one statement: return fail(...).
    auto fail = [&result](const std::string& message) {
        result.exitStatus = 2;
        result.output = "kestrin: " + message + "\nTry 'kestrin --help' for the options.\n";
        return result;
    };
    // Counted by index because value() moves i on when it takes the next argument, which the loop
    // must then not read as an option.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first '=', so "--seed=5" becomes "--seed" with "5", and a URL keeps any
        // '=' of its own. "--data=" gives an empty value, which is not the same as none. Arguments
        // without the two dashes stay whole.
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // False when a value was attached, as in "--mute=1"; the field is then left as it was.
        auto flag = [&](bool& field) {
            if (inlineValue) return false;
            field = true;
            return true;
        };
        // The value of an option: after '=' or the next argument.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            // False at the end of the arguments, with out untouched. The next argument is taken
            // even if it starts with a dash, which is how "--quit-after -5" gets as far as being
            // called negative.
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Arguments after this one are not looked at, but a mistake before it has already won.
        // "--help=x" falls through to the unknown options.
        if ((arg == "--help" || arg == "-h") && !inlineValue) {
            result.exitStatus = 0;
            result.output = usageText();
            return result;
        } else if ((arg == "--version" || arg == "-V") && !inlineValue) {
            result.exitStatus = 0;
            result.output = std::string("kestrin ") + KESTRIN_VERSION + "\n";
            return result;
        } else if (arg == "--headless" || arg == "--fullscreen" || arg == "--mute" || arg == "--no-rumble" ||
                   arg == "--reset-settings") {
            // The last arm stands for --reset-settings without testing for it, so a flag added to
            // the condition above needs an arm of its own here, or it would reset the settings.
            bool& field = arg == "--headless"     ? result.options.headless
                          : arg == "--fullscreen" ? result.options.fullscreen
                          : arg == "--mute"       ? result.options.mute
                          : arg == "--no-rumble"  ? result.options.noRumble
                                                  : result.options.resetSettings;
            if (!flag(field)) return fail(quoted(arg) + " takes no value");
        } else if (arg == "--script" || arg == "--record" || arg == "--data") {
            // value() has to run first: it fills v, which the second test then looks at.
            if (!value(v) || v.empty()) return fail(arg + " needs a file name");
            if (arg == "--script") result.options.script = v;
            else if (arg == "--record") result.options.record = v;
            else result.options.dataDir = v;
        } else if (arg == "--computer") {
            if (!value(v)) return fail("--computer needs a level: classic, easy, hard or master");
            if (v != "classic" && v != "easy" && v != "hard" && v != "master")
                return fail("--computer: " + quoted(v) + " is no level (classic, easy, hard or master)");
            result.options.computer = v;
        } else if (arg == "--quit-after") {
            double t = 0;
            if (!value(v)) return fail("--quit-after needs a number of seconds");
            if (!parseNumber(v, t)) return fail("--quit-after: " + quoted(v) + " is not a number of seconds");
            if (t < 0) return fail("--quit-after: " + quoted(v) + " is negative");
            if (t > kLatestScriptTime) return fail("--quit-after: " + quoted(v) + " is later than one day (86400 seconds)");
            result.options.quitAfter = t;
        } else if (arg == "--seed") {
            unsigned long long n = 0;
            if (!value(v)) return fail("--seed needs a number");
            if (!parseUnsigned(v, n)) return fail("--seed: " + quoted(v) + " is not a whole number of zero or more");
            result.options.seed = n;
        } else if (arg == "--scale") {
            unsigned long long n = 0;
            if (!value(v)) return fail("--scale needs a number from 1 to 6");
            if (!parseUnsigned(v, n)) return fail("--scale: " + quoted(v) + " is not a whole number");
            // The range is checked before the number is narrowed to int. Zero is refused because a
            // scale of 0 in Options already means that none was given.
            if (n < 1 || n > 6) return fail("--scale: " + quoted(v) + " is out of range (1 to 6)");
            result.options.scale = static_cast<int>(n);
        } else if (arg == "--host") {
            result.options.host = true;
            // The port is optional: a number that follows is it, anything else is the next argument.
            if (inlineValue || (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')) {
                unsigned long long n = 0;
                if (!value(v) || !parseUnsigned(v, n) || n > 65535)
                    return fail("--host: " + quoted(v) + " is no port (0 to 65535)");
                result.options.hostPort = static_cast<int>(n);
            }
        } else if (arg == "--join" || arg == "--relay" || arg == "--room") {
            if (!value(v) || v.empty()) return fail(arg + " needs a value");
            if (v.size() > 300) return fail(arg + ": the value is longer than 300 characters");
            if (arg == "--join") result.options.join = v;
            else if (arg == "--relay") result.options.relay = v;
            else result.options.room = v;
        } else if (arg.rfind("-", 0) == 0) {
            // Quotes the argument as it was typed, since arg has lost whatever followed '='. A
            // lone "-" ends up here too.
            return fail("unknown option " + quoted(args[i]));
        } else {
            return fail("unexpected argument " + quoted(arg));
        }
    }
    // A reference, not a copy: the room set further down is seen by the line after it.
    const Options& o = result.options;
    if (o.host && o.join) return fail("--host and --join cannot go together");
    if (o.room && !o.relay) return fail("--room needs --relay");
    // A room without a relay was refused just above, so a relay is known to be given here.
    if (o.join && o.room) return fail("--join reaches a host directly; a room is joined with --relay URL --room CODE");
    if (o.host && o.room && *o.room != "new") return fail("--host opens a new room: leave out --room, or use --room new");
    // Hosting through a relay and opening a new room are one request, whichever way it is put.
    // "--host --relay URL" gets the room "new", and "--relay URL --room new" gets host; a room
    // code leaves host false.
    if (o.host && o.relay && !o.room) result.options.room = "new";
    if (o.relay && o.room && *o.room == "new") result.options.host = true;
    return result;
}

}  // namespace platform
