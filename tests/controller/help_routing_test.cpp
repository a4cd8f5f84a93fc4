// Help routing: which requests reach the HTML Help backend, and as which calls.
#include "app/controller/help_routing.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/paths.hpp"

namespace thq::app::help {
namespace {

// Stands in for the HTML Help backend and keeps every call it receives, in order, so the tests can
// compare the calls one by one.
class RecordingBackend final : public HtmlHelpBackend {
public:
    void htmlHelp(const HtmlHelpCall& call) override { calls.push_back(call); }
    std::vector<HtmlHelpCall> calls;
};

struct Routing {
    // Routing is installed before the help file and window handle are set, so the routing has to
    // pick up later settings when a request is made.
    explicit Routing(std::string applicationFile = "QUELVA.chm") : system("/opt/th") {
        installHelpRouting(system, backend);
        system.setApplicationHelpFile(std::move(applicationFile));
        // Each call made while the system is running must carry this handle, which the tests check
        // as 0x77.
        system.setWindowHandle(0x77);
    }
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    HelpSystem system;
};

// A name in the executable's folder, joined as the platform joins paths.
std::string inExecutableFolder(const std::string& name) {
    // std::filesystem joins the folder and the name, so the expected path uses the platform's own
    // separator, as the routing must.
    return data::utf8Of(std::filesystem::path("/opt/th") / name);
}

TEST(HelpRouting, ChmTest) {
    const struct {
        const char* name;
        bool chm;
    } cases[] = {
        {"QUELVA.chm", true}, {"GUIDE.CHM", true},  {"a.ChM", true}, {"guide.chm.bak", false},
        {"chm", false},       {"guide.hlp", false}, {"", false},     {"dir.chm/file", false},
        {".chm", true}};
    // Only the final suffix counts, in any letter case: "guide.chm.bak" and "dir.chm/file" fail,
    // while ".chm" passes even with nothing before the dot.
    for (const auto& c : cases) EXPECT_EQ(isChmFile(c.name), c.chm) << c.name;
}

TEST(HelpRouting, RequestsBecomeHtmlHelpCalls) {
    Routing routing;
    const std::string file = inExecutableFolder("QUELVA.chm");

    routing.system.showTableOfContents();
    routing.system.showContext(3, "QUELVA.chm");
    // The relative name resolves to /opt/th/QUELVA.chm, and the absolute path is passed on
    // unchanged.
    routing.system.showContext(7, "/otra/carpeta/AYUDA.CHM");

    const auto& calls = routing.backend->calls;
    ASSERT_EQ(calls.size(), 3u);
    const struct {
        HtmlHelpCommand command;
        std::uint32_t commandNumber;
        std::string file;
        std::uint32_t number;
    } expected[] = {
        {HtmlHelpCommand::DisplayToc, 1, file, 0},
        {HtmlHelpCommand::HelpContext, 15, file, 3},
        {HtmlHelpCommand::HelpContext, 15, "/otra/carpeta/AYUDA.CHM", 7},
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].command, expected[i].command) << i;
        // The enum values must equal the numeric commands the backend expects: 1 for the table of
        // contents and 15 for a context.
        EXPECT_EQ(static_cast<std::uint32_t>(calls[i].command), expected[i].commandNumber) << i;
        EXPECT_EQ(calls[i].file, expected[i].file) << i;
        EXPECT_EQ(calls[i].number, expected[i].number) << i;
        EXPECT_EQ(calls[i].window, 0x77u) << i;
    }

    // Shutting down closes every help window, once; requests after it do nothing.
    routing.system.shutdown();
    // The second shutdown must not add another close.
    routing.system.shutdown();
    routing.system.showTableOfContents();
    routing.system.showContext(3, "QUELVA.chm");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].command, HtmlHelpCommand::CloseAll);
    EXPECT_EQ(static_cast<std::uint32_t>(calls[3].command), 18u);
    EXPECT_EQ(calls[3].window, 0u);
    // The close is sent with no window handle and no file.
    EXPECT_EQ(calls[3].file, "");
}

TEST(HelpRouting, TheContentsAreThoseOfTheApplicationsFile) {
    const struct {
        std::string application;
        std::string shown;
    } cases[] = {
        {"QUELVA.chm", inExecutableFolder("QUELVA.chm")},
        {"/otra/carpeta/AYUDA.CHM", "/otra/carpeta/AYUDA.CHM"},
    };
    for (const auto& c : cases) {
        Routing routing(c.application);
        routing.system.showTableOfContents();
        ASSERT_EQ(routing.backend->calls.size(), 1u) << c.application;
        // A bare name is joined to the executable's folder, and an absolute path is kept as given.
        EXPECT_EQ(routing.backend->calls[0].file, c.shown) << c.application;
    }
}

TEST(HelpRouting, NonChmFilesAreDeclined) {
    for (const std::string application : {"QUELVA.hlp", "", "QUELVA.chm.bak"}) {
        Routing routing(application);
        routing.system.showTableOfContents();
        // The application's own file is passed as the context file, so the call is declined for
        // both requests.
        routing.system.showContext(3, application);
        EXPECT_TRUE(routing.backend->calls.empty()) << application;
    }
    // A context request looks at the file it is given, not at the application's.
    Routing routing("QUELVA.hlp");
    routing.system.showContext(3, "x.chm");
    ASSERT_EQ(routing.backend->calls.size(), 1u);
    // Although the application's file is .hlp, the .chm name given here is routed and resolved
    // against the executable's folder.
    EXPECT_EQ(routing.backend->calls[0].file, inExecutableFolder("x.chm"));
    Routing chm("QUELVA.chm");
    chm.system.showContext(3, "x.hlp");
    EXPECT_TRUE(chm.backend->calls.empty());
    // Without a backend nothing is called, and nothing fails.
    HelpSystem alone("/opt/th");
    alone.setApplicationHelpFile("QUELVA.chm");
    alone.showTableOfContents();
    alone.shutdown();
}

}  // namespace
}  // namespace thq::app::help
