/*
 * Loads the test plug-in as a shared library and uses it only through the base class, as a host
 * program would: create, read a description, connect, poll, delete. Counters exported by the
 * plug-in show whether its objects are gone at the end.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "BaseOnlineConnection.h"
#include "TestSupport.h"

TEST(PluginContract, LoadedUsedAndDestroyedThroughTheBase) {
    const std::string path = std::string(TARVIX_TEST_BIN_DIR) + "/Test_Connection.so";
    // RTLD_NOW resolves the plug-in's functions at once, so a missing one fails here and not in
    // the middle of the test.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto create = reinterpret_cast<TCreateInstanceProc>(dlsym(lib, CREATE_INSTANCE_EXPORT));
    auto livePoints = reinterpret_cast<int (*)()>(dlsym(lib, "TestPlugin_LivePoints"));
    auto liveConnections = reinterpret_cast<int (*)()>(dlsym(lib, "TestPlugin_LiveConnections"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(livePoints, nullptr);

    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("P1.xml"),
                           "<R><G id=\"1\" name=\"g\"><P channel=\"30\" id=\"1\" mask=\"0\" divisor=\"10\"/>"
                           "<P channel=\"5\" id=\"2\" mask=\"1\"/></G></R>");
    CBaseOnlineConnection* c = create();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetConnectionName(), "Test plug-in");
    EXPECT_STREQ(c->GetDescription(), "test");
    EXPECT_TRUE(c->IsMultiTargetSupported());
    EXPECT_FALSE(c->IsPortrelayRequired());   // base slot, not overridden
    EXPECT_EQ(c->GetTarget(), "Plug");
    c->SetXmlDir(dir.Path());

    CDevice* d = c->CreateDevice("P1", "dev", 2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(livePoints(), 2);
    TMeasPointList pts;
    d->GetMeasPoints(&pts, -1);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_FALSE(pts[0]->IsDigital());
    EXPECT_TRUE(pts[1]->IsDigital());
    c->AddPollingPoint(pts[0]);
    TMeasDataList values;
    EXPECT_TRUE(c->Connect());
    EXPECT_EQ(c->GetConnectionState(), csConnected);
    ASSERT_TRUE(c->GetPollingPointsValues(&values));
    ASSERT_EQ(values.size(), 1u);
    // The first point has channel 30 and divisor 10, and the plug-in returns channel / divisor =
    // 3.0.
    EXPECT_EQ(values[0]->value, 3.0);

    // Must come before dlclose, because the code of these destructors lies in the library.
    delete c;   // through the virtual destructor; Pollcore destroys the plug-in's points
    EXPECT_EQ(livePoints(), 0);
    EXPECT_EQ(liveConnections(), 0);
    dlclose(lib);
}
