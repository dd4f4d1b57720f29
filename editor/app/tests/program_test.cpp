#include "vx/base/file.h"
#include "vx/testing/testpaths.h"
#include "vx/testing/testapp.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QString ProgramPath()
{
    return QString::fromUtf8(VxTestPath("VX_PROGRAM_FOLDER")) + QStringLiteral("/VxDesigner");
}

int RunProgram(const QString& path, const QStringList& args, QByteArray* output)
{
    vx::EnsureTestApplication();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(path, args);
    EXPECT_TRUE(p.waitForStarted(30000));
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return -1;
    }
    *output = p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

TEST(Program, EndsOnTheExitCommand)
{
    QByteArray out;
    EXPECT_EQ(RunProgram(ProgramPath(), {QStringLiteral("--test-command"), QStringLiteral("0xE141")}, &out), 0);
}

TEST(Program, EndsSilentlyWithoutItsResourceLibrary)
{
    std::string folder = vx::CreateTempFolder(u"designer-test");
    ASSERT_FALSE(folder.empty());
    std::string copy = folder + "/VxDesigner";
    std::filesystem::copy_file(ProgramPath().toStdString(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    QByteArray out;
    // No command to end it: it must end by itself, with nothing shown.
    EXPECT_EQ(RunProgram(QString::fromStdString(copy), {}, &out), 0);
    EXPECT_TRUE(out.isEmpty());
    std::filesystem::remove_all(folder);
}

} // namespace
