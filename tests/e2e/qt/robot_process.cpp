#include "robot_process.h"

#include <grp.h>
#include <unistd.h>

std::unique_ptr<QProcess> StartRobot(const std::filesystem::path& Program,
                                     const std::filesystem::path& Home, const QStringList& Steps,
                                     bool Unprivileged)
{
    auto Process = std::make_unique<QProcess>();
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    QString HomePath = QString::fromStdString(Home.string());
    Environment.insert("HOME", HomePath);
    Environment.insert("XDG_CACHE_HOME", HomePath + "/cache");
    Environment.insert("XDG_CONFIG_HOME", HomePath + "/config");
    Environment.remove("XDG_RUNTIME_DIR");
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Environment.insert("SETUP_ROBOT_STEPS", Steps.join('\n'));
    Process->setProcessEnvironment(Environment);
    if (Unprivileged) {
        Process->setChildProcessModifier([] {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
                _exit(125);
        });
    }
    Process->start(QString::fromStdString(Program.string()), {});
    return Process;
}

TRobotEnd FinishRobot(QProcess& Process)
{
    TRobotEnd End;
    End.Finished = Process.waitForFinished(60000);
    if (!End.Finished) {
        Process.kill();
        Process.waitForFinished(5000);
    }
    End.Crashed = Process.exitStatus() == QProcess::CrashExit;
    End.ExitCode = Process.exitCode();
    End.Output = Process.readAllStandardOutput();
    End.Errors = Process.readAllStandardError();
    return End;
}
