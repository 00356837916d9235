// The game binary answers -h and -V exactly as it answers --help and --version, wherever they stand on the
// command line, and its help names the short forms.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Answer {
    int status = -1;
    std::string out;
};

// Runs the binary with `args` and reads its standard output; standard error is dropped.
Answer ask(const std::string& args) {
    std::string cmd = std::string("'") + KESTRIN_BINARY + "' " + args + " 2>/dev/null </dev/null";
    Answer a;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return a;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) a.out.append(buf, n);
    int raw = pclose(pipe.release());
    a.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return a;
}

TEST(ShortOptions, AnswerAsTheirLongForms) {
    struct Case {
        const char* shortForm;
        const char* longForm;
    };
    const Case cases[] = {
        {"-h", "--help"},
        {"-V", "--version"},
        {"--mute -h", "--help"},
        {"--headless -V --bogus", "--version"},
    };
    for (const Case& c : cases) {
        Answer shortAnswer = ask(c.shortForm), longAnswer = ask(c.longForm);
        EXPECT_EQ(shortAnswer.status, 0) << c.shortForm;
        EXPECT_FALSE(shortAnswer.out.empty()) << c.shortForm;
        EXPECT_EQ(shortAnswer.out, longAnswer.out) << c.shortForm;
    }
    // Letters are not bundled and case counts: these are mistakes, not requests for help.
    for (const char* wrong : {"-hV", "-H", "-v", "-h=1"}) EXPECT_EQ(ask(wrong).status, 2) << wrong;
}

TEST(ShortOptions, HelpNamesThem) {
    const std::string help = ask("--help").out;
    EXPECT_NE(help.find("(also -h)"), std::string::npos) << help;
    EXPECT_NE(help.find("(also -V)"), std::string::npos) << help;
}

}  // namespace
