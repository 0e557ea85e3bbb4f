#include "support/PlatformTest.h"

#include "platform/Lifetime.h"

#include <QApplication>


void ensureTestApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The app's own fonts only, for this process and the copies it starts,
    // unless the run names another font set.
    const QByteArray fonts = qgetenv("TESSAROOM_TEST_FONTCONFIG");
    qputenv("FONTCONFIG_FILE", fonts.isEmpty() ? QByteArray(TESSAROOM_TEST_FONTS) : fonts);
    // One cache for every test process, whatever its home, unless the run
    // names another.
    const QByteArray cache = qgetenv("TESSAROOM_TEST_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.isEmpty() ? QByteArray(TESSAROOM_TEST_CACHE) : cache);
    static int argc = 1;
    static char name[] = "tessaroom-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction crashes in its
    // font database, and the process ends right after anyway.
    new QApplication(argc, argv);
}

platform::ManualScheduler& startFreshProcess(const QString& home, double startSeconds)
{
    ensureTestApplication();
    const QByteArray root = home.toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_STATE_HOME", root + "/state");
    platform::resetSharedInstances();
    auto clock = std::make_unique<platform::ManualScheduler>(startSeconds);
    platform::ManualScheduler& installed = *clock;
    platform::Scheduler::install(std::move(clock));
    return installed;
}

PlatformTest::PlatformTest()
    : clock_(&startFreshProcess(home_.path(), startTime))
{
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
}

PlatformTest::~PlatformTest()
{
    platform::resetSharedInstances();
    platform::Scheduler::install(std::make_unique<platform::ManualScheduler>(startTime));
}
