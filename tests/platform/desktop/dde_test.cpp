/*
 * Exercises the DDE client calls against services registered with RegisterDdeService. DdeTest
 * installs a recording handler under the name Recorder and opens a client instance. Connect builds
 * the service and topic string handles, connects and frees them. Execute sends a NUL-terminated
 * command as an XTYP_EXECUTE transaction. The handler's return value decides whether the
 * transaction is acknowledged, and TearDown puts back whichever handler held the name before.
 */
#include "platform/desktop/dde.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// These tests act only as a client; CBF_FAIL_ALLSVRXACTIONS keeps server transactions away from
// this callback.
HDDEDATA Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// Keeps what a service of its own name is sent, and puts back the one it replaced.
class DdeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // RegisterDdeService returns the handler it displaces, which TearDown restores. This
        // handler records "topic: command" and refuses only the text "refuse".
        m_previous = aqx::RegisterDdeService(
            "Recorder", [this](std::string_view topic, std::string_view command) {
                m_received.push_back(std::string(topic) + ": " + std::string(command));
                return command != "refuse";
            });
        ASSERT_EQ(
            DdeInitializeA(&m_instance, Callback, APPCLASS_STANDARD | CBF_FAIL_ALLSVRXACTIONS, 0),
            DMLERR_NO_ERROR);
        ASSERT_NE(m_instance, 0u);
    }
    void TearDown() override {
        DdeUninitialize(m_instance);
        aqx::RegisterDdeService("Recorder", m_previous);
    }

    HCONV Connect(const char* service, const char* topic) {
        HSZ serviceName = DdeCreateStringHandleA(m_instance, service, CP_WINANSI);
        HSZ topicName = DdeCreateStringHandleA(m_instance, topic, CP_WINANSI);
        // The string handles are freed right after connecting, and the transactions that follow
        // still reach the service.
        HCONV conversation = DdeConnect(m_instance, serviceName, topicName, nullptr);
        DdeFreeStringHandle(m_instance, serviceName);
        DdeFreeStringHandle(m_instance, topicName);
        return conversation;
    }

    HDDEDATA Execute(HCONV conversation, const std::string& command, DWORD* result = nullptr) {
        // The size counts the terminator. 0xFFFFFFFF tells DdeClientTransaction that its first
        // argument is a data handle, not raw bytes, and the 1000 ms timeout makes the call
        // synchronous.
        HDDEDATA data = DdeCreateDataHandle(
            m_instance, reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
            static_cast<DWORD>(command.size() + 1), 0, nullptr, 0, 0);
        return DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFF, conversation,
                                    nullptr, 0, XTYP_EXECUTE, 1000, result);
    }

    DWORD m_instance = 0;
    std::vector<std::string> m_received;
    aqx::DdeExecuteHandler m_previous;
};

TEST_F(DdeTest, ExecuteStringsReachTheServiceOfTheConversation) {
    // Service names match without regard to case, so RECORDER reaches Recorder, while the topic
    // reaches the handler as written.
    HCONV conversation = Connect("RECORDER", "Topic");
    ASSERT_NE(conversation, nullptr);
    DWORD result = 0;
    EXPECT_NE(Execute(conversation, "[One(a,b)]", &result), nullptr);
    EXPECT_EQ(result, DDE_FACK);
    // Given as bytes, the text ends at its first NUL.
    char bytes[] = "[Two]\0ignored";
    // Passed as raw bytes with their full size, only "[Two]" is delivered.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(bytes), sizeof bytes, conversation,
                                   nullptr, 0, XTYP_EXECUTE, 1000, nullptr),
              nullptr);
    // A refused command still reaches the handler and is recorded. The transaction returns null,
    // result is 0, and DMLERR_NOTPROCESSED becomes the last error.
    EXPECT_EQ(Execute(conversation, "refuse", &result), nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NOTPROCESSED);
    EXPECT_EQ(m_received,
              (std::vector<std::string>{"Topic: [One(a,b)]", "Topic: [Two]", "Topic: refuse"}));
    EXPECT_TRUE(DdeDisconnect(conversation));
    // After DdeDisconnect the handle is dead: a further execute fails, a second disconnect returns
    // false, and nothing more is recorded.
    EXPECT_EQ(Execute(conversation, "[Three]"), nullptr);
    EXPECT_FALSE(DdeDisconnect(conversation));
    EXPECT_EQ(m_received.size(), 3u);
}

TEST_F(DdeTest, UnknownServiceMeansNoConversation) {
    EXPECT_EQ(Connect("NoSuchService", "NoSuchService"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NO_CONV_ESTABLISHED);
    // A service removed from the table answers no more.
    HCONV conversation = Connect("Recorder", "x");
    // Registering nullptr removes the name. An open conversation then fails its transactions, and
    // new connects are refused.
    aqx::RegisterDdeService("Recorder", nullptr);
    EXPECT_EQ(Execute(conversation, "[Gone]"), nullptr);
    EXPECT_EQ(Connect("Recorder", "x"), nullptr);
    EXPECT_TRUE(m_received.empty());
}

TEST_F(DdeTest, RefusesWhatWindowsRefuses) {
    DWORD second = 1;
    // DdeInitializeA requires *pidInst to be 0 on entry and a callback to be given.
    EXPECT_EQ(DdeInitializeA(&second, Callback, 0, 0), DMLERR_INVALIDPARAMETER);
    second = 0;
    EXPECT_EQ(DdeInitializeA(&second, nullptr, 0, 0), DMLERR_INVALIDPARAMETER);
    // Each of these is rejected: a 256-character name, code page 65001, and an instance id that
    // was never handed out.
    EXPECT_EQ(DdeCreateStringHandleA(m_instance, std::string(256, 'x').c_str(), CP_WINANSI),
              nullptr);
    EXPECT_EQ(DdeCreateStringHandleA(m_instance, "x", 65001), nullptr);
    EXPECT_EQ(DdeCreateStringHandleA(m_instance + 1000, "x", CP_WINANSI), nullptr);
    HCONV conversation = Connect("Recorder", "x");
    // Only XTYP_EXECUTE is accepted, and TIMEOUT_ASYNC is refused. Neither call reaches the
    // handler.
    EXPECT_EQ(
        DdeClientTransaction(nullptr, 0, conversation, nullptr, 0, XTYP_EXECUTE + 1, 1000, nullptr),
        nullptr);
    char bytes[] = "[Async]";
    EXPECT_EQ(DdeClientTransaction(reinterpret_cast<LPBYTE>(bytes), sizeof bytes, conversation,
                                   nullptr, 0, XTYP_EXECUTE, TIMEOUT_ASYNC, nullptr),
              nullptr);
    EXPECT_TRUE(m_received.empty());

    // A released instance takes its conversations and strings with it.
    HSZ name = DdeCreateStringHandleA(m_instance, "Recorder", CP_WINANSI);
    // After DdeUninitialize, each call on the instance fails with DMLERR_DLL_NOT_INITIALIZED, and
    // a second uninitialize returns false.
    EXPECT_TRUE(DdeUninitialize(m_instance));
    EXPECT_FALSE(DdeFreeStringHandle(m_instance, name));
    EXPECT_FALSE(DdeDisconnect(conversation));
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_DLL_NOT_INITIALIZED);
    EXPECT_FALSE(DdeUninitialize(m_instance));
}

}  // namespace
