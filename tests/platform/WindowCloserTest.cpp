#include "platform/WindowCloser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {
// Names of this test process alone, so parallel runs never meet.
std::string Title(const char* what) { return std::string("SMS Simulaattori ") + what + std::to_string(getpid()); }
}  // namespace

TEST(WindowCloser, RequesterWaitsUntilTheHandlerReturned) {
    const std::string title = Title("close");
    std::atomic<bool> handled{false};
    CloseEndpoint endpoint;
    std::string error;
    ASSERT_TRUE(endpoint.Listen("TApplication", title, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // the window takes a while to close
        handled = true;
    }, &error)) << error;
    EXPECT_TRUE(FindWindowEndpoint("TApplication", title));
    // The class name is part of the match; the title alone is not enough.
    EXPECT_FALSE(FindWindowEndpoint("TForm", title));
    EXPECT_TRUE(RequestWindowClose("TApplication", title, 5000));
    EXPECT_TRUE(handled);

    // A second window of the same name cannot take over the first one's name.
    CloseEndpoint twin;
    EXPECT_FALSE(twin.Listen("TApplication", title, [] {}, &error));
    EXPECT_FALSE(error.empty());

    endpoint.Stop();
    EXPECT_FALSE(FindWindowEndpoint("TApplication", title));
    EXPECT_FALSE(RequestWindowClose("TApplication", title, 5000));
}

TEST(WindowCloser, NoEndpointAndSlowHandler) {
    EXPECT_FALSE(RequestWindowClose("TApplication", Title("none"), 5000));

    const std::string title = Title("slow");
    // Shared with the handler: a handler still running when the endpoint
    // stops is left to end on its own, after this test has returned.
    auto release = std::make_shared<std::atomic<bool>>(false);
    CloseEndpoint endpoint;
    ASSERT_TRUE(endpoint.Listen("TApplication", title, [release] {
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }));
    EXPECT_FALSE(RequestWindowClose("TApplication", title, 100));   // no answer in time
    *release = true;
}

TEST(WindowCloser, HandlerMayStopItsOwnEndpoint) {
    const std::string title = Title("self");
    auto endpoint = std::make_unique<CloseEndpoint>();
    // The endpoint is destroyed from within its own handler, and the requester must still get its
    // answer.
    ASSERT_TRUE(endpoint->Listen("TApplication", title, [&] { endpoint.reset(); }));
    EXPECT_TRUE(RequestWindowClose("TApplication", title, 5000));
}

TEST(WindowCloser, NameBelongsToTheUser) {
    const std::string name = CloseEndpointName("TApplication", "SMS Simulaattori");
    EXPECT_NE(name.find("/" + std::to_string(getuid()) + "/"), std::string::npos) << name;
    EXPECT_NE(name, CloseEndpointName("TApplication", "SMS Simulaattori 2"));
    // Both pairs join to the same text, "TApplicationSMS Simulaattori", so the name must keep
    // class and title apart.
    EXPECT_NE(name, CloseEndpointName("TApplicatio", "nSMS Simulaattori"));
}
