// The host and the real local agent together: the agent the build placed in resources/ is started
// through the start_local_agent command, and grants from the sign_command_grant command must let
// it run commands that need approval, once each.

#include "agent_test_support.h"
#include "consent_test_support.h"

#include "commands/host_commands.h"
#include "commands/local_agent.h"

#include <curl/curl.h>

using namespace quorix;
using namespace quorix::testing;

namespace {

struct HttpAnswer {
    long status { 0 };
    Json body;
};

class RealAgentTest : public ::testing::Test {
protected:
    // Order matters here: commands are registered before start_local_agent is invoked, and the
    // handshake it returns supplies three values. The admin_token authorizes /admin/project, and
    // the port and token are used by every post call. The project id and root stored at the end
    // are the agent's answer, not the values sent, so later tests compare against the agent's view
    // of the folder.
    void SetUp() override
    {
        register_host_commands(registry, services);
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against an
        // agent that failed to start or bind.
        auto started = registry.invoke("start_local_agent", Json::object());
        ASSERT_TRUE(started) << started.error();
        handshake = *started;
        // post adds the ordinary agent token itself; only this admin route also carries the admin
        // token header.
        auto bound = post("/admin/project", { { "project_id", "local" }, { "dir", project_dir.path().string() } },
            { "X-Agent-Admin: " + handshake["admin_token"].get<std::string>() });
        ASSERT_EQ(bound.status, 200) << bound.body.dump();
        ASSERT_EQ(bound.body["ok"], true) << bound.body.dump();
        project = bound.body["project"].get<std::string>();
        root = bound.body["root"].get<std::string>();
    }

    // The agent is stopped through the same HostState that services points to. Then each child the
    // runner recorded must vanish within the bounded wait of eventually_gone.
    void TearDown() override
    {
        stop_local_agent(state);
        for (auto& child : runner.children())
            EXPECT_TRUE(eventually_gone(child->pid()));
    }

    // headers is taken by value, so appending the content type and agent token never changes the
    // caller's vector. A transport failure records a non-fatal failure and still returns, with
    // status left at whatever curl reports (0 when no response arrived).
    HttpAnswer post(const std::string& path, const Json& body, std::vector<std::string> headers = {})
    {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        std::string url = "http://127.0.0.1:" + std::to_string(handshake["port"].get<int>()) + path;
        std::string payload = body.dump();
        std::string received;
        headers.push_back("Content-Type: application/json");
        headers.push_back("X-Agent-Token: " + handshake["token"].get<std::string>());
        curl_slist* list = nullptr;
        for (auto const& header : headers)
            list = curl_slist_append(list, header.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
        // An explicit size makes curl send exactly the dumped bytes instead of measuring the body
        // with strlen.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &received);
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // variadic curl_easy_setopt needs. Returning size * count tells curl every byte was taken,
        // and returning less would abort the transfer.
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
        auto code = curl_easy_perform(curl.get());
        // The header list may be freed only after curl_easy_perform, because curl reads it during
        // the transfer.
        curl_slist_free_all(list);
        EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
        HttpAnswer answer;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
        // The third argument disables exceptions, so a non-JSON reply yields a discarded value
        // instead of throwing inside the helper.
        answer.body = Json::parse(received, nullptr, false);
        return answer;
    }

    // On failure this returns an empty string after a non-fatal failure, so the caller still
    // posts, carrying an empty grant.
    std::string sign(const Json& args)
    {
        auto grant = registry.invoke("sign_command_grant", args);
        EXPECT_TRUE(grant) << grant.error();
        return grant ? grant->get<std::string>() : std::string {};
    }

    // Members are built in declaration order, so state, runner and consent exist before services
    // stores pointers to them. They are destroyed in reverse, so project_dir is removed only after
    // the runner has killed any children left.
    TempDir project_dir;
    HostState state;
    RecordingRunner runner;
    ScriptedPrompter consent;
    CommandRegistry registry;
    // executable_dir is the parent of the build's resources folder, so the host looks for the
    // agent under executable_dir/resources as in an installed layout.
    HostServices services {
        .config = &app_config(),
        .state = &state,
        .runner = &runner,
        .consent = &consent,
        .executable_dir = fs::path(QUORIX_AGENT_RESOURCES_DIR).parent_path(),
    };
    Json handshake;
    std::string project;
    std::string root;
};

// The host shows the folder only when it is the one the agent bound under this project id, so a
// page cannot put a harmless folder under a command meant for another.
TEST_F(RealAgentTest, TheDialogShowsTheBoundFolderAndRefusesAnyOtherUnasked)
{
    // Signing with folder equal to the bound root and locale "en" must show exactly one dialog
    // naming that folder with the English label.
    auto signed_grant = registry.invoke("sign_command_grant",
        { { "command", "rm -rf build" }, { "project", project }, { "runId", "r" }, { "folder", root }, { "locale", "en" } });
    ASSERT_TRUE(signed_grant) << signed_grant.error();
    auto prompts = consent.prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].command, "rm -rf build");
    EXPECT_EQ(prompts[0].folder, root);
    EXPECT_EQ(prompts[0].folder_label, "Project folder:");

    // The match is an exact string comparison, so a subfolder, the root with a trailing slash, an
    // unrelated folder and an empty string are all refused with the same error.
    for (std::string other : { root + "/sub", root + "/", std::string("/tmp"), std::string("") }) {
        auto refused = registry.invoke("sign_command_grant",
            { { "command", "rm -rf build" }, { "project", project }, { "runId", "r" }, { "folder", other } });
        ASSERT_FALSE(refused) << other;
        EXPECT_EQ(refused.error(), "project folder does not match project");
    }
    EXPECT_EQ(consent.prompts().size(), 1u) << "a refused folder is never shown";
}

TEST_F(RealAgentTest, AGrantFromTheHostRunsTheCommandOnceAndIsRefusedTheSecondTime)
{
    fs::create_directory(project_dir.path() / "sub dir");
    struct Case {
        std::string command;
        std::string cwd;
        fs::path made;
    };
    // Quotes, a backslash and Cyrillic in the command check that both sides see the same claims.
    Case cases[] = {
        { "touch granted.txt", "", project_dir.path() / "granted.txt" },
        { R"(printf '%s\n' "\\ok" > 'отчёт "1".txt')", "sub dir", project_dir.path() / "sub dir" / "отчёт \"1\".txt" },
    };
    // Each case gets its own run id, run-cross-1 and run-cross-2, so the two grants never share a
    // run.
    int run = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        std::string run_id = "run-cross-" + std::to_string(++run);
        Json request = { { "command", c.command }, { "run_id", run_id }, { "cwd", c.cwd } };

        // Without a grant the agent answers 200 with requires_approval and does not run the
        // command; the missing file proves it.
        auto asked = post("/execute", request);
        ASSERT_EQ(asked.status, 200) << asked.body.dump();
        ASSERT_EQ(asked.body["requires_approval"], true) << asked.body.dump();
        EXPECT_FALSE(fs::exists(c.made));

        // The grant is signed over the same command, project, run id and cwd the agent will see.
        // The host command names the run "runId" while the agent request names it "run_id".
        request["grant"] = sign({ { "command", c.command }, { "project", project }, { "runId", run_id }, { "cwd", c.cwd } });
        auto ran = post("/execute", request);
        ASSERT_EQ(ran.status, 200) << ran.body.dump();
        EXPECT_EQ(ran.body["returncode"], 0) << ran.body.dump();
        EXPECT_TRUE(fs::exists(c.made));

        // Replaying the identical request, grant included, must be refused. The file already
        // exists from the first run, so the 403 shows single use, not a failed command.
        auto again = post("/execute", request);
        EXPECT_EQ(again.status, 403) << again.body.dump();
        EXPECT_EQ(again.body["error"], "grant rejected: nonce already used");
    }
}

// The second host has no runner because it only signs. Its secrets record is set by hand to the
// agent's own instance, but its grant key is filled with a different byte, so the signature is the
// only thing that differs.
TEST_F(RealAgentTest, AGrantSignedWithAnotherHostsKeyIsRefused)
{
    HostState other_host;
    CommandRegistry other_registry;
    HostServices other_services { .config = &app_config(), .state = &other_host, .consent = &consent };
    register_host_commands(other_registry, other_services);
    // Same instance, so only the key differs.
    (void)other_host.agent_secrets.with([&](std::optional<AgentSecretsRecord>& record) {
        record = AgentSecretsRecord { .instance = handshake["instance"].get<std::string>() };
        record->grant_key.fill(0x11);
    });
    auto grant = other_registry.invoke("sign_command_grant", { { "command", "touch x" }, { "project", project }, { "runId", "r1" } });
    ASSERT_TRUE(grant);

    auto refused = post("/execute", { { "command", "touch x" }, { "run_id", "r1" }, { "grant", *grant } });
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"], "grant rejected: bad signature");
    EXPECT_FALSE(fs::exists(project_dir.path() / "x"));
}

}
